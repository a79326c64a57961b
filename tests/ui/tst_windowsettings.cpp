// The language survives an end without a close: a logout ends the window with
// SIGTERM, and the next start shows the language switched to last. The window
// runs in a child process (this program again, with --window), as the real
// program does; it searches when it starts, hence the namespace of its own.
// The module table's columns come back as they were left.
#include "catalogue.h"
#include "main_window.h"
#include "module_table.h"
#include "texts.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char WindowArgument[] = "--window";
const char SwitchArgument[] = "--switch";

// The child: a window as the program starts it. With --switch it switches the
// language as Ctrl+L does and then waits to be ended; otherwise it ends at
// once. Either way it prints the language it shows.
int RunWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TDM dm(TConfigPersistence::LoadAndSave);
    DM = &dm;
    auto window = std::make_unique<TfMain>();
    window->show();
    const bool switching = app.arguments().contains(QString::fromLatin1(SwitchArgument));
    if (switching)
        window->findChild<QAction*>(u"acLanguage"_s)->trigger();
    const bool polish = window->findChild<QAction*>(u"acPL"_s)->isChecked();
    std::printf("%s\n", polish ? "pl" : "en");
    std::fflush(stdout);
    const int status = switching ? app.exec() : 0;
    window.reset();
    DM = nullptr;
    return status;
}

} // namespace

class TestWindowSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void languageSurvivesALogout();
    void tableColumnsComeBack();

private:
    // The language the window shows, from a child started with arguments.
    static QString Start(QProcess& child, const QStringList& arguments);
};

QString TestWindowSettings::Start(QProcess& child, const QStringList& arguments) {
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(WindowArgument)} + arguments);
    if (!child.waitForStarted(10'000))
        return {};
    if (!QTest::qWaitFor(
            [&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }, 20'000))
        return {};
    return QString::fromLatin1(child.readLine()).trimmed();
}

void TestWindowSettings::languageSurvivesALogout() {
    // The first start on an English system is English: switched to Polish,
    // ended as a logout ends it; then back to English the same way.
    for (const QString& after : {u"pl"_s, u"en"_s}) {
        QProcess running;
        QCOMPARE(Start(running, {QString::fromLatin1(SwitchArgument)}), after);
        running.terminate();
        QVERIFY(running.waitForFinished(10'000));
        // Killed by the signal, not closed: nothing ran at the end.
        QCOMPARE(running.exitStatus(), QProcess::CrashExit);

        QProcess next;
        QCOMPARE(Start(next, {}), after);
        // It may have ended already: waitForFinished is false for a process
        // that is no longer running.
        QVERIFY(next.state() == QProcess::NotRunning || next.waitForFinished(10'000));
        QCOMPARE(next.exitCode(), 0);
    }
}

// The module table opens with its columns as the user left them: their
// order and widths, and its sort; what the settings hold that no column
// reads is passed over.
void TestWindowSettings::tableColumnsComeBack() {
    {
        TAppConfig config(TConfigPersistence::LoadOnly);
        config.TableColumns = {u"note:70"_s, u"bogus:40"_s, u"mac:150"_s, u"ip:99999"_s};
        config.TableSortColumn = u"mac"_s;
        config.TableSortDescending = true;
        config.Save();
    }
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    {
        const TfMain window;
        const QHeaderView* header =
            window.findChild<QTableView*>(u"tvModules"_s)->horizontalHeader();
        QCOMPARE(header->logicalIndex(0), int(TModuleColumn::Note));
        QCOMPARE(header->logicalIndex(1), int(TModuleColumn::MAC));
        QCOMPARE(header->logicalIndex(2), int(TModuleColumn::IP));
        QCOMPARE(header->logicalIndex(3), int(TModuleColumn::Protocol));
        QCOMPARE(header->sectionSize(int(TModuleColumn::Note)), 70);
        QCOMPARE(header->sectionSize(int(TModuleColumn::MAC)), 150);
        QVERIFY(header->sectionSize(int(TModuleColumn::IP)) < 1000);
        QCOMPARE(header->sortIndicatorSection(), int(TModuleColumn::MAC));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    DM = nullptr;
}

// An English system and settings of this test's own, which the children inherit.
int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], WindowArgument) == 0)
        return RunWindow(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    TestWindowSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsettings.moc"
