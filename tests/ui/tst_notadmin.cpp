// A start without administrator rights: the window warns, searches nothing and
// ends the application. Runs as root in a namespace of its own and lowers its
// effective user id around the window's construction.
#include "FR_Main.h"
#include "uDM.h"
#include "uUserRights.h"
#include "uWindowTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestNotAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void warnsAndEnds();
};

void TestNotAdmin::warnsAndEnds() {
    if (geteuid() != 0)
        QSKIP("needs root to take on another user's rights");
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;

    constexpr uid_t Nobody = 65534;
    QCOMPARE(seteuid(Nobody), 0);
    const bool admin = IsUserAdmin();
    auto window = std::make_unique<TfMain>();
    QCOMPARE(seteuid(0), 0);
    QVERIFY(!admin);
    QVERIFY(IsUserAdmin());
    QVERIFY(window->NotAdmin());
    // No search: the connections were never even read.
    QCOMPARE(window->Run().NICs().Count(), 0);
    QVERIFY(!window->Run().Busy());

    TModalCatcher modals;
    window->show();
    QCOMPARE(modals.Texts,
             QStringList{u"You must have administrator privileges to run this application"_s});
    // Once the warning is closed the application's loop ends by itself.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(window->Run().NICs().Count(), 0);
    window.reset();
    DM = nullptr;
}

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    TestNotAdmin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notadmin.moc"
