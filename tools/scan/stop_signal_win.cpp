#include "stop_signal.h"

#include <QMetaObject>

#include <mutex>
#include <windows.h>

namespace {

// The object to tell, null while none lives. The handler runs on a thread the
// system starts for it, so the object cannot go while the handler uses it.
std::mutex TargetLock;
TStopSignal* Target = nullptr;

BOOL WINAPI NoteConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    {
        const std::lock_guard lock(TargetLock);
        if (!Target)
            return FALSE;
        // Posted, not called: Requested belongs to the main thread.
        QMetaObject::invokeMethod(Target, &TStopSignal::Requested, Qt::QueuedConnection);
    }
    // A closed console ends the process as soon as this returns (or a few
    // seconds later at most): wait here, so that the main thread ends it first.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

struct TStopSignal::TPlatform {};

TStopSignal::TStopSignal(QObject* parent) : QObject(parent), F(std::make_unique<TPlatform>()) {
    {
        const std::lock_guard lock(TargetLock);
        Q_ASSERT(!Target);
        Target = this;
    }
    SetConsoleCtrlHandler(NoteConsoleControl, TRUE);
}

TStopSignal::~TStopSignal() {
    SetConsoleCtrlHandler(NoteConsoleControl, FALSE);
    const std::lock_guard lock(TargetLock);
    Target = nullptr;
}
