#pragma once

#include <QObject>

#include <memory>

// The system's requests to stop the program, turned into a Qt signal, so that
// the event loop ends and every destructor runs: the search's engine thread
// stops and its sockets close, whatever the search was doing. Linux: SIGINT
// and SIGTERM. Windows: Ctrl+C, Ctrl+Break and the console window being
// closed. One file per platform.
//
// Contract: at most one lives at a time; it is created and destroyed on the
// main thread while the QCoreApplication exists. The system's handler runs
// wherever the system calls it (a signal handler on any thread on Linux, a
// thread of the system's own on Windows) and only leaves a note for the main
// thread; Requested is emitted on the main thread by its event loop, never
// from the handler. While it lives those requests no longer end the process
// by themselves; the handling they had before returns with its destruction.
class TStopSignal : public QObject {
    Q_OBJECT
public:
    explicit TStopSignal(QObject* parent = nullptr);
    ~TStopSignal() override;
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

Q_SIGNALS:
    // Once per request; a burst of requests may arrive as one.
    void Requested();

private:
    struct TPlatform;
    std::unique_ptr<TPlatform> F;
};
