// The window after a search with no network connection at all: its empty
// state, not the tree the search before left, and a report that agrees with
// it. In a namespace of its own whose one connection (trovix0, 10.77.9.1/24)
// the test takes away, and a QEL module at 10.77.9.20.
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "main_window.h"
#include "qel_codec.h"
#include "window_test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs ip with these arguments in the test's namespace; true when it succeeded.
bool Ip(const QStringList& arguments) {
    QProcess ip;
    ip.start(u"ip"_s, arguments);
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

} // namespace

class TestWindowEmpty : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noConnectionShowsItsEmptyState();
};

void TestWindowEmpty::noConnectionShowsItsEmptyState() {
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    DM->Config.LanguageID = LangEnglish;
    const QString module = u"10.77.9.20"_s;
    TFakeUDPResponder qel(QELPort, [&](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request == "QEL?")
            replies.append({module, FakeQELReply(DM->DeviceTypeNames.begin()->first.toLatin1())});
        return replies;
    });
    auto window = std::make_unique<TfMain>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const auto idle = [&window] {
        return QTest::qWaitFor(
            [&window] { return !window->Run().Busy() && !window->Run().InRequestLoop(); },
            TDiscoveryRun::SafetyMs + 5000);
    };
    QVERIFY(idle());
    const TTreeRef tree = DeviceTree(window.get());
    QTRY_VERIFY(FindNode(tree, module));

    // The adapter goes (its veth pair with it): the next search has nothing to search.
    QVERIFY(Ip({u"link"_s, u"del"_s, u"trovix0"_s}));
    window->acFindExecute();
    QVERIFY(idle());
    QTRY_COMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), u"No network connection"_s);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QVERIFY(!FindNode(tree, module));

    // The reports say what the window shows.
    QTemporaryDir folder;
    const QString html = folder.filePath(u"report.html"_s);
    QVERIFY(window->SaveReport(html).isEmpty());
    QFile page(html);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll();
    QVERIFY2(text.contains("No network connection") && !text.contains(module.toLatin1()),
             text.constData());

    // Polish too.
    window->acPLExecute();
    QTRY_COMPARE(tree->topLevelItem(0)->text(0), u"Brak połączenia sieciowego"_s);
    window.reset();
    DM = nullptr;
}

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    QApplication app(argc, argv);
    TestWindowEmpty test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowempty.moc"
