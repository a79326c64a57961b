#include "uTQELThread.h"

#include "uQELCodec.h"
#include "uSynchronize.h"

TQELThread::TQELThread(QObject* mainForm, TDeviceList& devices) : TBaseThread(mainForm, devices) {
    FUDPServer.ThreadedEvent = true;
    FUDPServer.OnUDPRead = [this](const QByteArray& datagram, TUDPBinding& binding) {
        UDPServerUDPRead(datagram, binding);
    };
}

TQELThread::~TQELThread() {
    // The endpoint's last drain still calls our handler: stop it while we exist.
    FUDPServer.SetActive(false);
}

void TQELThread::Discover(const QString& localAddress) {
    const QByteArray request = QELRequest();
    if (!PrepareBinding(localAddress))
        return;
    try {
        TUDPBinding& binding = FUDPServer.AddBinding();
        binding.IP = localAddress;
        FUDPServer.SetActive(true);
        binding.BroadcastEnabled = true;
        binding.Broadcast(request, QELPort, QStringLiteral("255.255.255.255"));
    } catch (...) {
        // An address that went away or a refused send: this connection gets no request.
    }
}

std::uint8_t TQELThread::TagToPropertyId(std::uint8_t tag) const {
    return QELTagToPropertyId(tag);
}

void TQELThread::UDPServerUDPRead(const QByteArray& datagram, TUDPBinding& binding) {
    // Runs on the listener thread; the list and the notification belong to the GUI thread.
    std::optional<TDevice> device = DecodeQELReply(datagram, binding.PeerIP, binding.IP);
    if (!device)
        return;
    Synchronize([&] {
        if (!TakeReply())
            return;
        FDevices.append(std::move(*device));
        NotifyMainWindow();
    });
}
