#pragma once

#include "uTBaseThread.h"

// The maker's own discovery: "QEL?" broadcast to port 9666. Its read handler
// decodes on the listener thread and hands the append to the GUI thread.
class TQELThread : public TBaseThread {
    Q_OBJECT
public:
    TQELThread(QObject* mainForm, TDeviceList& devices);
    ~TQELThread() override;

    void Discover(const QString& localAddress) override;
    std::uint8_t TagToPropertyId(std::uint8_t tag) const override;

private:
    void UDPServerUDPRead(const QByteArray& datagram, TUDPBinding& binding);
};
