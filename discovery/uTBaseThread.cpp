/*
 * Runs the idle thread behind a discovery worker and the steps the workers share: binding,
 * counting replies and notifying the window. SetActive(true) opens a new count, which TakeReply
 * then uses up.
 */
#include "uTBaseThread.h"

#include "Umessages.h"
#include "uSynchronize.h"

#include <QCoreApplication>
#include <QEvent>

TBaseThread::TBaseThread(QObject* mainForm, TDeviceList& devices)
    : FMainForm(mainForm), FDevices(devices) {
    start();
}

TBaseThread::~TBaseThread() {
    // Each worker's destructor has already stopped the endpoint (its last drain
    // calls the worker's handler); what is left is the idle loop.
    quit();
    // Serves queued requests while waiting, so a thread blocked in Synchronize can still finish.
    WaitServingSynchronize(*this);
}

void TBaseThread::run() {
    exec();
    MarkThreadEnd();
}

void TBaseThread::SetActive(bool active) {
    if (active)
        FReplies = 0;
    FUDPServer.SetActive(active);
}

bool TBaseThread::TakeReply() {
    if (FReplies >= MaxRepliesPerSearch)
        return false;
    ++FReplies;
    return true;
}

bool TBaseThread::PrepareBinding(const QString& localAddress) {
    FUDPServer.SetActive(false);
    FUDPServer.ClearBindings();
    return !localAddress.isEmpty() && localAddress != QStringLiteral("0.0.0.0");
}

void TBaseThread::NotifyMainWindow(bool send) {
    if (FMainForm == nullptr)
        return;
    if (send) {
        // A sent event is handled before the call returns and may live on the stack; a posted one
        // passes to Qt, which deletes it.
        QEvent event(WM_DISCOVERY_REPLY);
        QCoreApplication::sendEvent(FMainForm, &event);
    } else {
        QCoreApplication::postEvent(FMainForm, new QEvent(WM_DISCOVERY_REPLY));
    }
}
