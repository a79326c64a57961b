#include "stop_signal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM};

// The end the handler writes to, -1 while no TStopSignal lives. Set before the
// handler is installed and cleared after it is gone.
volatile std::sig_atomic_t NoteFd = -1;

// Only async-signal-safe calls here: the signal may interrupt any thread
// anywhere, even inside malloc or a Qt lock.
extern "C" void NoteStopSignal(int) {
    const int savedErrno = errno;
    const char note = 1;
    // The socket does not block: when it is full, a note is already waiting.
    [[maybe_unused]] const ssize_t written = write(NoteFd, &note, 1);
    errno = savedErrno;
}

} // namespace

struct TStopSignal::TPlatform {
    int Fds[2] = {-1, -1}; // [0] the handler writes, [1] the event loop reads
    struct sigaction Previous[std::size(StopSignals)] = {};
    QSocketNotifier* Notifier = nullptr;
    bool Installed = false;
};

TStopSignal::TStopSignal(QObject* parent) : QObject(parent), F(std::make_unique<TPlatform>()) {
    Q_ASSERT(NoteFd < 0);
    // Without the pair the signals keep their default action: the process
    // still ends, only not through the event loop.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, F->Fds) != 0)
        return;
    F->Notifier = new QSocketNotifier(F->Fds[1], QSocketNotifier::Read, this);
    connect(F->Notifier, &QSocketNotifier::activated, this, [this] {
        char notes[16];
        while (read(F->Fds[1], notes, sizeof notes) > 0) {
        }
        Q_EMIT Requested();
    });
    NoteFd = F->Fds[0];
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Whatever the signal interrupts carries on; the event loop reads the note.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i)
        sigaction(StopSignals[i], &action, &F->Previous[i]);
    F->Installed = true;
}

TStopSignal::~TStopSignal() {
    if (F->Installed) {
        for (std::size_t i = 0; i < std::size(StopSignals); ++i)
            sigaction(StopSignals[i], &F->Previous[i], nullptr);
    }
    NoteFd = -1;
    // Off the event loop before its socket closes.
    delete F->Notifier;
    for (const int fd : F->Fds) {
        if (fd >= 0)
            close(fd);
    }
}
