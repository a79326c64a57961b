// One copy per user: the mark, the answer of a running copy, and two real starts
// of the program (in a namespace of its own: the window searches when it starts).
#include "single_instance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

// The tests run in one process, so two TSingleInstance objects with the same FName stand for two
// copies of the program. Only the last test starts the real binary.
class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void firstCopyHoldsTheMark();
    void copyStillStartingDoesNotAnswer();
    void runningCopyComesToTheFront();
    void markOfADeadCopyIsTakenOver();
    void strangeRequestIsRefused();
    void secondStartOfTheProgramEnds();

private:
    QString FName;
    int FCount = 0;
};

// QTest calls this before each test function. The counter gives TrovixTestMark1, TrovixTestMark2
// and so on, so no test meets the mark of the one before.
void TestSingleInstance::init() {
    FName = u"TrovixTestMark%1"_s.arg(++FCount);
}

void TestSingleInstance::firstCopyHoldsTheMark() {
    TSingleInstance first(FName);
    QVERIFY(first.IsFirstCopy());
    TSingleInstance second(FName);
    QVERIFY(!second.IsFirstCopy());
    QVERIFY(first.LockPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
}

void TestSingleInstance::copyStillStartingDoesNotAnswer() {
    TSingleInstance first(FName); // holds the mark, has no window yet
    TSingleInstance second(FName);
    QElapsedTimer clock;
    clock.start();
    // first never called Listen, so nobody answers and the wait of 500 ms has to run out with
    // false. The 2000 below leaves room for a slow machine.
    QVERIFY(!second.SignalRunningCopy(500));
    QVERIFY(clock.elapsed() < 2000);
}

void TestSingleInstance::runningCopyComesToTheFront() {
    TSingleInstance first(FName);
    QWidget window;
    first.Listen(&window);
    QVERIFY(!window.isVisible());
    TSingleInstance second(FName);
    // The test turns no event loop between this call and the check after it, so the window must be
    // shown by the time the call returns.
    QVERIFY(second.SignalRunningCopy(2000));
    QVERIFY(window.isVisible());
}

void TestSingleInstance::markOfADeadCopyIsTakenOver() {
    // The lock of a copy that crashed: its process no longer exists.
    const QString lockPath = TSingleInstance(FName).LockPath();
    QFile::remove(lockPath);
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // A process number, a program name and this machine's host name, one to a line. The close that
    // follows puts the bytes on disk before the next copy reads them.
    lock.write("4194000\ntrovix\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    TSingleInstance next(FName);
    QVERIFY(next.IsFirstCopy());
}

void TestSingleInstance::strangeRequestIsRefused() {
    TSingleInstance first(FName);
    QWidget window;
    first.Listen(&window);
    QLocalSocket socket;
    socket.connectToServer(first.SocketPath());
    QVERIFY(socket.waitForConnected(1000));
    socket.write(QByteArray(64, 'x') + "\n");
    // QTRY_COMPARE keeps the event loop turning while it waits. That lets first, living in the
    // same thread, read the line and drop the connection.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QVERIFY(!window.isVisible());
}

void TestSingleInstance::secondStartOfTheProgramEnds() {
    // Declared before both processes, so it is removed after them. A QProcess still running when a
    // check fails is killed by its destructor.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(TROVIX_BINARY), {});
    QVERIFY(first.waitForStarted());
    // The first copy answers once its window exists.
    const QString socketPath = home.filePath(u"QelTrovixMutex"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), 10000);

    QProcess second;
    second.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(TROVIX_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

// The variable has to be set before any TSingleInstance looks for its folder. The folder is
// declared first, so it outlives the application and the tests.
int main(int argc, char* argv[]) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
