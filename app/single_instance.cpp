#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const QByteArray RaiseRequest = "raise\n";
const QByteArray RaisedAnswer = "raised\n";
// How long the running copy's caption flashes.
constexpr int AlertMs = 1600;

} // namespace

TSingleInstance::TSingleInstance(const QString& name) : FName(name) {
    FDirectory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (FDirectory.isEmpty())
        FDirectory = QDir::tempPath();
    FLock = std::make_unique<QLockFile>(LockPath());
    // A lock whose process has died is taken over; a live one never goes stale.
    FLock->setStaleLockTime(0);
    FFirstCopy = FLock->tryLock(0);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::LockPath() const {
    return FDirectory + u'/' + FName + u".lock"_s;
}

QString TSingleInstance::SocketPath() const {
    return FDirectory + u'/' + FName;
}

bool TSingleInstance::SignalRunningCopy(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(RaiseRequest);
    // The answer is awaited in an event loop, so that a running copy in this
    // very process (tests) can answer too.
    QEventLoop loop;
    QByteArray answer;
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains('\n'))
            loop.quit();
    });
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::max<qint64>(0, timeoutMs - clock.elapsed()), &loop, &QEventLoop::quit);
    if (!socket.bytesAvailable())
        loop.exec();
    answer += socket.readAll();
    return answer == RaisedAnswer;
}

void TSingleInstance::Listen(QWidget* mainWindow) {
    if (!FFirstCopy || FServer)
        return;
    FMainWindow = mainWindow;
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that died; we hold the mark, so it is not in use.
    QLocalServer::removeServer(SocketPath());
    if (!FServer->listen(SocketPath()))
        return; // later starts then start normally
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AnswerLaterStart);
}

void TSingleInstance::AnswerLaterStart() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one short request is accepted; anything longer is not ours.
            if (socket->bytesAvailable() > RaiseRequest.size()) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            if (socket->readLine() != RaiseRequest || !FMainWindow) {
                socket->abort();
                return;
            }
            BringToFront(FMainWindow);
            socket->write(RaisedAnswer);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

void BringToFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::alert(window, AlertMs);
}
