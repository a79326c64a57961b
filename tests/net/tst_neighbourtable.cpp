// The kernel's count of neighbour-table overflows, read over rtnetlink inside a
// network namespace of the test's own (run-in-netns.sh), against what
// `ip -s ntable` prints there. The table's limits are the whole machine's:
// nothing here changes them, so the count is only read, never made to rise.

#include "neighbour_table.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The sum of "table_fulls" over what `ip -s ntable show name arp_cache` prints
// (the table's own block holds it; those of its interfaces do not), or an
// empty value with the reason in error.
std::optional<quint64> IpTableFulls(const QString& ip, QString& error) {
    QProcess process;
    process.start(ip, {u"-s"_s, u"ntable"_s, u"show"_s, u"name"_s, u"arp_cache"_s});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = u"ip -s ntable failed: "_s + QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    static const QRegularExpression count(u"\\btable_fulls (\\d+)"_s);
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    std::optional<quint64> sum;
    for (const QRegularExpressionMatch& match : count.globalMatch(output))
        sum = sum.value_or(0) + match.captured(1).toULongLong();
    if (!sum)
        error = u"no table_fulls in: "_s + output;
    return sum;
}

} // namespace

class TestNeighbourTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countIsWhatIpShows();
};

void TestNeighbourTable::countIsWhatIpShows() {
    if (::geteuid() != 0)
        QSKIP("not root: no network namespace of the test's own");
    if (qEnvironmentVariable("TROVIX_IN_NETNS") != u"1"_s)
        QSKIP("not inside a namespace of its own; run-in-netns.sh runs this test there");
    const QString ip = QStandardPaths::findExecutable(u"ip"_s);
    if (ip.isEmpty())
        QSKIP("no ip command (iproute2)");

    // The count is the whole machine's, and other programs' traffic may raise
    // it at any moment: ours must lie between two readings of ip's.
    QString error;
    const std::optional<quint64> before = IpTableFulls(ip, error);
    QVERIFY2(before, qPrintable(error));
    const std::optional<quint64> ours = NeighbourTableOverflows();
    const std::optional<quint64> after = IpTableFulls(ip, error);
    QVERIFY2(after, qPrintable(error));

    QVERIFY(ours);
    QVERIFY2(*before <= *ours && *ours <= *after,
             qPrintable(u"ip: %1 then %2, ours: %3"_s.arg(*before).arg(*after).arg(*ours)));
}

QTEST_GUILESS_MAIN(TestNeighbourTable)
#include "tst_neighbourtable.moc"
