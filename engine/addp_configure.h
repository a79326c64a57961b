#pragma once

#include "addp_config_codec.h"
#include "system_error.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>

class QTimer;
class QUdpSocket;

// One configuration request to one Digi module, as the user confirmed it.
struct TADDPConfigRequest {
    enum class TKind : std::uint8_t { Static, DHCP, Reboot };

    TKind Kind = TKind::Reboot;
    // The address of the PC's connection the module was found on: the request
    // leaves from it, so the multicast goes out on that connection alone.
    QString LocalAddress;
    TADDPMAC MAC{};
    TADDPIPv4 IP{}; // Static
    TADDPIPv4 Mask{};
    TADDPIPv4 Gateway{};
    bool DHCPOn = false; // DHCP
    // A secret: never logged, printed or kept beyond the request.
    QByteArray Password;
};

// How a request ended, as the user is told it.
enum class TADDPOutcome : std::uint8_t {
    Done,
    WrongPassword,
    Refused,   // a value the module does not take (or cannot save)
    NoAnswer,  // no response after the request and its one repetition
    NotSent,   // the connection's address could not be used (gone since the search), or
               // the system refused to send the request
    BadRequest // nothing a module could be sent (a password too long)
};

Q_DECLARE_METATYPE(TADDPConfigRequest)

// Sends ADDP configuration requests and waits for their responses, on the
// engine thread. Each request is a multicast to the ADDP group from a socket
// bound to the connection's address; it waits ResponseWaitMs for the response
// of the matching type from the module, sends once more if none came, and
// then reports NoAnswer. Requests run side by side, each with its own socket.
//
// Contract: created by TEngine, lives on the engine thread; Send and Finished
// run there. Reports every request it was given exactly once.
class TADDPConfigure : public QObject {
    Q_OBJECT
public:
    static constexpr int ResponseWaitMs = 3000;
    static constexpr int Attempts = 2;

    using QObject::QObject;
    ~TADDPConfigure() override;

    void Send(quint64 ticket, const TADDPConfigRequest& request);

Q_SIGNALS:
    // reason: what the system said, for NotSent.
    void Finished(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason);

private:
    struct TPending {
        QUdpSocket* Socket = nullptr;
        QTimer* Timer = nullptr;
        QByteArray Datagram;
        std::uint16_t Type = 0;
        TADDPMAC MAC{};
        int Sent = 0;
    };

    void Transmit(quint64 ticket);
    void OnReadyRead(quint64 ticket);
    void OnTimeout(quint64 ticket);
    void Finish(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason = {});

    QHash<quint64, TPending> FPending;
};
