#include "addp_configure.h"

#include "discovery_worker.h"
#include "socket_error.h"

#include "addp_codec.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace {

// Responses are short; anything longer is not one.
constexpr qint64 MaxResponseSize = 8192;

QByteArray Datagram(const TADDPConfigRequest& request) {
    const QByteArrayView password = request.Password.View();
    switch (request.Kind) {
    case TADDPConfigRequest::TKind::Static:
        return ADDPStaticRequest(request.IP, request.Mask, request.Gateway, request.MAC, password);
    case TADDPConfigRequest::TKind::DHCP:
        return ADDPDHCPRequest(request.DHCPOn, request.MAC, password);
    case TADDPConfigRequest::TKind::Reboot:
        return ADDPRebootRequest(request.MAC, password);
    }
    return {};
}

std::uint16_t RequestType(TADDPConfigRequest::TKind kind) {
    switch (kind) {
    case TADDPConfigRequest::TKind::Static:
        return ADDPMessage::StaticRequest;
    case TADDPConfigRequest::TKind::DHCP:
        return ADDPMessage::DHCPRequest;
    case TADDPConfigRequest::TKind::Reboot:
        return ADDPMessage::RebootRequest;
    }
    return 0;
}

TADDPOutcome OutcomeOf(TADDPResult result) {
    switch (result) {
    case TADDPResult::Done:
        return TADDPOutcome::Done;
    case TADDPResult::WrongPassword:
        return TADDPOutcome::WrongPassword;
    case TADDPResult::Refused:
        return TADDPOutcome::Refused;
    }
    return TADDPOutcome::Refused;
}

} // namespace

TADDPConfigure::~TADDPConfigure() {
    // Sockets and timers are children; what was pending ends with the engine.
    for (TPending& pending : FPending)
        WipeBytes(pending.Datagram);
    FPending.clear();
}

void TADDPConfigure::Send(quint64 ticket, const TADDPConfigRequest& request) {
    Q_ASSERT(QThread::currentThread() == thread());
    const auto earlier =
        std::find_if(FPending.cbegin(), FPending.cend(),
                     [&request](const TPending& p) { return p.MAC == request.MAC; });
    if (earlier != FPending.cend())
        Finish(earlier.key(), TADDPOutcome::Stopped); // one at a time: there is no other
    TPending pending;
    pending.Datagram = Datagram(request);
    pending.Type = RequestType(request.Kind);
    pending.MAC = request.MAC;
    if (pending.Datagram.isEmpty()) {
        Q_EMIT Finished(ticket, TADDPOutcome::BadRequest, {});
        return;
    }
    const QHostAddress local(request.LocalAddress);
    auto* socket = new QUdpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    if (local.protocol() != QAbstractSocket::IPv4Protocol) {
        delete socket;
        WipeBytes(pending.Datagram);
        Q_EMIT Finished(ticket, TADDPOutcome::NotSent, {});
        return;
    }
    ClearLastSystemErrorCode();
    if (!socket->bind(local, 0)) {
        const TSystemError reason = SocketSystemError(*socket, LastSystemErrorCode());
        delete socket;
        WipeBytes(pending.Datagram);
        Q_EMIT Finished(ticket, TADDPOutcome::NotSent, reason);
        return;
    }
    // The module may sit outside the connection's subnet: only the group on
    // this very connection reaches it, never a route.
    const QNetworkInterface nic = InterfaceOf(local);
    if (nic.isValid())
        socket->setMulticastInterface(nic);
    pending.Socket = socket;
    pending.Timer = new QTimer(this);
    pending.Timer->setSingleShot(true);
    // The module gets its full wait: a coarse timer may end it 5 % early.
    pending.Timer->setTimerType(Qt::PreciseTimer);
    pending.Timer->setInterval(ResponseWaitMs);
    connect(socket, &QUdpSocket::readyRead, this, [this, ticket] { OnReadyRead(ticket); });
    connect(pending.Timer, &QTimer::timeout, this, [this, ticket] { OnTimeout(ticket); });
    // Moved in: the hash holds the datagram's one buffer, which Finish wipes.
    FPending.emplace(ticket, std::move(pending));
    Transmit(ticket);
}

void TADDPConfigure::Cancel(quint64 ticket) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (FPending.contains(ticket))
        Finish(ticket, TADDPOutcome::Stopped);
}

void TADDPConfigure::Transmit(quint64 ticket) {
    TPending& pending = FPending[ticket];
    ++pending.Sent;
    ClearLastSystemErrorCode();
    if (pending.Socket->writeDatagram(pending.Datagram,
                                      QHostAddress(QString::fromLatin1(ADDPGroup)), ADDPPort) < 0) {
        const int code = LastSystemErrorCode();
        // The system refused the first request outright (no route for the group,
        // a firewall): said at once with its reason, not after the whole wait.
        // A repetition it refuses counts as sent and unanswered, like a full queue.
        if (pending.Sent == 1 && pending.Socket->error() != QAbstractSocket::TemporaryError) {
            Finish(ticket, TADDPOutcome::NotSent, SocketSystemError(*pending.Socket, code));
            return;
        }
    }
    pending.Timer->start();
}

void TADDPConfigure::OnReadyRead(quint64 ticket) {
    const auto it = FPending.constFind(ticket);
    if (it == FPending.cend())
        return;
    QUdpSocket* socket = it->Socket;
    const std::uint16_t type = it->Type;
    const TADDPMAC mac = it->MAC;
    QByteArray buffer(MaxResponseSize + 1, Qt::Uninitialized);
    while (socket->hasPendingDatagrams()) {
        const qint64 length = socket->readDatagram(buffer.data(), buffer.size());
        if (length < 0)
            break;
        if (length > MaxResponseSize)
            continue;
        const std::optional<TADDPResponse> response =
            DecodeADDPConfigResponse(QByteArrayView(buffer.constData(), length));
        if (!response || !ADDPResponseAnswers(*response, type, mac))
            continue;
        Finish(ticket, OutcomeOf(ADDPResultOf(*response)));
        return;
    }
}

void TADDPConfigure::OnTimeout(quint64 ticket) {
    const auto it = FPending.constFind(ticket);
    if (it == FPending.cend())
        return;
    if (it->Sent < Attempts) {
        Transmit(ticket);
        return;
    }
    Finish(ticket, TADDPOutcome::NoAnswer);
}

void TADDPConfigure::Finish(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason) {
    TPending pending = FPending.take(ticket);
    pending.Timer->stop();
    // Not deleted at once: this may run inside the socket's own signal. A
    // response still on its way finds the ticket gone and is not read.
    pending.Socket->deleteLater();
    pending.Timer->deleteLater();
    WipeBytes(pending.Datagram);
    Q_EMIT Finished(ticket, outcome, reason);
}
