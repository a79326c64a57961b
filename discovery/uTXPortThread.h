#pragma once

#include "uTBaseThread.h"

// Lantronix discovery: two requests to port 30718; the two replies of a module
// are folded into one record. Its read handler runs on the GUI thread.
class TXPortThread : public TBaseThread {
    Q_OBJECT
public:
    TXPortThread(QObject* mainForm, TDeviceList& devices);
    ~TXPortThread() override;

    void Discover(const QString& localAddress) override;
    std::uint8_t TagToPropertyId(std::uint8_t tag) const override;

private:
    void UDPServerUDPRead(const QByteArray& datagram, TUDPBinding& binding);
};
