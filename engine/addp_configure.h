#pragma once

#include "addp_config_codec.h"
#include "secret_bytes.h"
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
    // A secret: never logged or printed; every copy of it is wiped as it ends.
    TSecretBytes Password;
};

// How a request ended, as the user is told it.
enum class TADDPOutcome : std::uint8_t {
    Done,
    WrongPassword,
    Refused,    // a value the module does not take (or cannot save)
    NoAnswer,   // no response after the request and its one repetition
    NotSent,    // the connection's address could not be used (gone since the search), or
                // the system refused to send the request
    BadRequest, // nothing a module could be sent (a password too long)
    // Dropped while waiting for the response (Cancel, or a later request to the
    // same module): it was sent, so the module may have taken it.
    Stopped
};

Q_DECLARE_METATYPE(TADDPConfigRequest)

// Sends ADDP configuration requests and waits for their responses, on the
// engine thread. Each request is a multicast to the ADDP group from a socket
// bound to the connection's address; it waits ResponseWaitMs for the response
// of the matching type from the module, sends once more if none came, and
// then reports NoAnswer. Requests to different modules run side by side, each
// with its own socket; a module has one request at a time (see Send).
//
// Contract: created by TEngine, lives on the engine thread; Send, Cancel and
// Finished run there. Reports every request it was given exactly once.
class TADDPConfigure : public QObject {
    Q_OBJECT
public:
    static constexpr int ResponseWaitMs = 3000;
    static constexpr int Attempts = 2;

    using QObject::QObject;
    ~TADDPConfigure() override;

    // A request to a module (its MAC) that still waits for an answer to an
    // earlier one replaces it: the earlier is stopped first, as by Cancel.
    // Replaced rather than queued: the later request is what the user wants
    // now (a corrected value), it goes out without waiting up to 6 s behind
    // one the user gave up on, and no repetition of the earlier can reach the
    // module after it and undo it.
    void Send(quint64 ticket, const TADDPConfigRequest& request);
    // Stops the request of this ticket if it still waits: no repetition goes
    // out and no response is read any more; reported as Stopped. A ticket
    // already reported is left alone.
    void Cancel(quint64 ticket);

Q_SIGNALS:
    // reason: what the system said, for NotSent.
    void Finished(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason);

private:
    struct TPending {
        QUdpSocket* Socket = nullptr;
        QTimer* Timer = nullptr;
        QByteArray Datagram; // holds the password: wiped when the request ends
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
