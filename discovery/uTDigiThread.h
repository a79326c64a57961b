#pragma once

#include "uTBaseThread.h"

// Digi ADDP: one request to the multicast group 224.0.5.128 port 2362. Its read
// handler runs on the GUI thread.
class TDigiThread : public TBaseThread {
    Q_OBJECT
public:
    TDigiThread(QObject* mainForm, TDeviceList& devices);
    ~TDigiThread() override;

    void Discover(const QString& localAddress) override;
    std::uint8_t TagToPropertyId(std::uint8_t tag) const override;

private:
    void UDPServerUDPRead(const QByteArray& datagram, TUDPBinding& binding);
};
