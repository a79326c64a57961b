#include "uTXPortThread.h"

#include "uLantronixCodec.h"

TXPortThread::TXPortThread(QObject* mainForm, TDeviceList& devices)
    : TBaseThread(mainForm, devices) {
    FUDPServer.OnUDPRead = [this](const QByteArray& datagram, TUDPBinding& binding) {
        UDPServerUDPRead(datagram, binding);
    };
}

TXPortThread::~TXPortThread() {
    // The endpoint's last drain still calls our handler: stop it while we exist.
    FUDPServer.SetActive(false);
}

void TXPortThread::Discover(const QString& localAddress) {
    if (!PrepareBinding(localAddress))
        return;
    try {
        TUDPBinding& binding = FUDPServer.AddBinding();
        binding.IP = localAddress;
        FUDPServer.SetActive(true);
        const QString everyone = QStringLiteral("255.255.255.255");
        FUDPServer.Broadcast(LantronixRequest(LantronixFirmwareQuery), LantronixPort, everyone);
        FUDPServer.Broadcast(LantronixRequest(LantronixProductQuery), LantronixPort, everyone);
    } catch (...) {
        // An address that went away or a refused send: this connection gets no request.
    }
}

std::uint8_t TXPortThread::TagToPropertyId(std::uint8_t) const {
    return 0; // the Lantronix replies have fixed offsets, not tagged fields
}

void TXPortThread::UDPServerUDPRead(const QByteArray& datagram, TUDPBinding& binding) {
    std::optional<TDevice> reply = DecodeLantronixReply(datagram, binding.PeerIP, binding.IP);
    if (!reply || !TakeReply())
        return;
    // The first reply of a module only creates its record; the second, merged
    // into it, completes the module and tells the window.
    if (MergeLantronixReply(FDevices, *reply))
        NotifyMainWindow(true);
}
