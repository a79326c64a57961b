#pragma once

#include "Utdevice.h"
#include "uUDPEndpoint.h"

#include <QThread>

#include <cstdint>

class QObject;

// Base of the three UDP discovery workers. Each owns one UDP endpoint whose read
// handler turns replies into records of the run's device list and notifies the
// main window (WM_DISCOVERY_REPLY).
//
// Contract: constructed, driven (Discover, SetActive) and destroyed on the GUI
// thread. The device list belongs to the GUI thread: every handler appends or
// merges there (through Synchronize when it runs on the listener thread). The
// thread itself only idles in its event loop for the life of the worker.
class TBaseThread : public QThread {
    Q_OBJECT
public:
    TBaseThread(QObject* mainForm, TDeviceList& devices);
    ~TBaseThread() override;

    // Sends the protocol's request on one local address; the endpoint then
    // listens there only. Failures are swallowed: nothing to report to a user.
    virtual void Discover(const QString& localAddress) = 0;
    virtual std::uint8_t TagToPropertyId(std::uint8_t tag) const = 0;

    // A site has a few hundred modules at most; more replies than this in one
    // search are a flood (a looping device, a hostile sender) and are dropped, so
    // memory stays bounded.
    static constexpr int MaxRepliesPerSearch = 8192;

    // true starts a search's listening (and its reply count) on the bound address.
    void SetActive(bool active);
    TUDPServer& UDPServer() { return FUDPServer; }

protected:
    // The common start of every Discover: drops the previous binding; false when
    // there is no address to bind (empty or "0.0.0.0").
    bool PrepareBinding(const QString& localAddress);
    // Posts (or, when sent, delivers at once) WM_DISCOVERY_REPLY. GUI thread only.
    void NotifyMainWindow(bool send = false);
    // Counts one reply of this search; false once the search has had its fill.
    // GUI thread only.
    bool TakeReply();

    QObject* FMainForm;
    TDeviceList& FDevices;
    TUDPServer FUDPServer;

private:
    int FReplies = 0;
    void run() override;
};
