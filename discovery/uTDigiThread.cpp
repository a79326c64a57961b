#include "uTDigiThread.h"

#include "uADDPCodec.h"

TDigiThread::TDigiThread(QObject* mainForm, TDeviceList& devices) : TBaseThread(mainForm, devices) {
    FUDPServer.OnUDPRead = [this](const QByteArray& datagram, TUDPBinding& binding) {
        UDPServerUDPRead(datagram, binding);
    };
}

TDigiThread::~TDigiThread() {
    // The endpoint's last drain still calls our handler: stop it while we exist.
    FUDPServer.SetActive(false);
}

void TDigiThread::Discover(const QString& localAddress) {
    if (!PrepareBinding(localAddress))
        return;
    try {
        TUDPBinding& binding = FUDPServer.AddBinding();
        binding.IP = localAddress;
        FUDPServer.Broadcast(ADDPRequest(), ADDPPort, QString::fromLatin1(ADDPGroup));
    } catch (...) {
        // An address that went away or a refused send: this connection gets no request.
    }
}

std::uint8_t TDigiThread::TagToPropertyId(std::uint8_t tag) const {
    return DigiTagToPropertyId(tag);
}

void TDigiThread::UDPServerUDPRead(const QByteArray& datagram, TUDPBinding& binding) {
    std::optional<TDevice> device = DecodeADDPReply(datagram, binding.PeerIP, binding.IP);
    if (!device || !TakeReply())
        return;
    FDevices.append(std::move(*device));
    NotifyMainWindow();
}
