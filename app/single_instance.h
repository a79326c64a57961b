#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

// One running copy per user. The first copy holds a per-user lock as its mark
// and, once its main window exists, answers a later start on a per-user local
// socket by bringing that window to the front. A later start that reaches it
// exits; one that finds the mark but gets no answer (the first copy is still
// starting, or hangs) starts normally.
//
// Contract: GUI thread only.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the mark's name; the lock and the socket live in the user's runtime
    // directory, which only the user can enter.
    explicit TSingleInstance(const QString& name);
    ~TSingleInstance() override;

    // Whether this copy holds the mark.
    bool IsFirstCopy() const { return FFirstCopy; }
    // A later copy: asks the running one to show its window. True when it did,
    // within timeoutMs; the caller then exits.
    bool SignalRunningCopy(int timeoutMs);
    // The first copy, once its main window exists: later starts raise it.
    void Listen(QWidget* mainWindow);

    // Where the mark and the socket are.
    QString LockPath() const;
    QString SocketPath() const;

private:
    void AnswerLaterStart();

    QString FName;
    QString FDirectory;
    std::unique_ptr<QLockFile> FLock;
    bool FFirstCopy = false;
    QLocalServer* FServer = nullptr;
    QWidget* FMainWindow = nullptr;
};

// Brings a window to the front and draws the user's eye to it.
void BringToFront(QWidget* window);

// Whether the other end of a local socket runs as this user.
bool PeerIsSameUser(qintptr socketDescriptor);
