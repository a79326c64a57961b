#include "discovery_worker.h"

#include "socket_error.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

namespace {

// A burst is read in slices, so one flooded socket cannot keep the engine's
// other sockets and the controllers' exchanges waiting.
constexpr int BurstSlice = 256;

bool IsAddress(const QString& address) {
    return !address.isEmpty() && address != QStringLiteral("0.0.0.0");
}

} // namespace

QNetworkInterface InterfaceOf(const QHostAddress& address) {
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip() == address)
                return nic;
        }
    }
    return {};
}

TDiscoveryWorker::TDiscoveryWorker(const TDiscoveryProtocol& protocol, QObject* parent)
    : QObject(parent), FProtocol(protocol), FBuffer(MaxDatagramSize + 1, Qt::Uninitialized) {}

void TDiscoveryWorker::AssertEngineThread() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

void TDiscoveryWorker::Discover(const QString& localAddress) {
    AssertEngineThread();
    if (!IsAddress(localAddress))
        return;
    const QHostAddress local(localAddress);
    QUdpSocket* socket = OpenSocket(local, localAddress);
    if (!socket)
        return;
    if (FProtocol.Multicast) {
        const QNetworkInterface nic = InterfaceOf(local);
        if (nic.isValid())
            socket->setMulticastInterface(nic);
    }
    const QHostAddress destination(FProtocol.Destination);
    SendRound(socket, destination);
    for (int round = 1; round < RequestRounds; ++round) {
        // The socket may be closed by then (the search stopped or started anew).
        QTimer::singleShot(round * RoundSpacingMs, this,
                           [this, pending = QPointer<QUdpSocket>(socket), destination] {
                               if (pending)
                                   SendRound(pending, destination);
                           });
    }
}

void TDiscoveryWorker::SendRound(QUdpSocket* socket, const QHostAddress& destination) {
    for (const QByteArray& request : FProtocol.Requests)
        Send(socket, request, destination);
}

TDiscoveryWorker::TSendOutcome TDiscoveryWorker::Send(QUdpSocket* socket, const QByteArray& request,
                                                      const QHostAddress& destination,
                                                      bool mayWait) {
    ClearLastSystemErrorCode();
    if (socket->writeDatagram(request, destination, FProtocol.Port) >= 0)
        return TSendOutcome::Sent;
    // The system's own words (a firewall's refusal, no buffer space, no
    // route), read before anything else can change the code.
    const int code = LastSystemErrorCode();
    if (mayWait && socket->error() == QAbstractSocket::TemporaryError)
        return TSendOutcome::Busy;
    const TSystemError reason = SocketSystemError(*socket, code);
    for (TSocket& open : FSockets) {
        if (open.Socket == socket && !open.SendFailed) {
            open.SendFailed = true;
            Q_EMIT SendFailed(FProtocol.Port, open.LocalAddress, reason);
        }
    }
    return TSendOutcome::Failed;
}

bool TDiscoveryWorker::OpenByAddress() {
    AssertEngineThread();
    if (!FByAddress)
        FByAddress = OpenSocket(QHostAddress(QHostAddress::AnyIPv4), QString());
    return FByAddress != nullptr;
}

TDiscoveryWorker::TSendOutcome TDiscoveryWorker::SendTo(quint32 address, bool mayWait) {
    AssertEngineThread();
    if (!FByAddress)
        return TSendOutcome::Failed;
    const QHostAddress destination(address);
    TSendOutcome outcome = TSendOutcome::Sent;
    for (const QByteArray& request : FProtocol.Requests) {
        // An unreachable network loses this request only; a full queue loses
        // nothing when the caller may try again (a repeat is harmless).
        switch (Send(FByAddress, request, destination, mayWait)) {
        case TSendOutcome::Sent:
            break;
        case TSendOutcome::Busy:
            return TSendOutcome::Busy;
        case TSendOutcome::Failed:
            outcome = TSendOutcome::Failed;
            break;
        }
    }
    return outcome;
}

QUdpSocket* TDiscoveryWorker::OpenSocket(const QHostAddress& local, const QString& localAddress) {
    auto* socket = new QUdpSocket(this);
    // Requests to the devices on the connection or behind the site's routers:
    // no proxy could carry them, and none is looked up.
    socket->setProxy(QNetworkProxy::NoProxy);
    if (local.protocol() != QAbstractSocket::IPv4Protocol || !socket->bind(local, 0)) {
        delete socket;
        Q_EMIT PortUnusable(FProtocol.Port,
                            localAddress.isEmpty() ? local.toString() : localAddress);
        return nullptr;
    }
    // What the system allows: above its limit only an administrator could
    // force more, and the search must work without those rights.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            QVariant(ReceiveBufferBytes));
    FSockets.append({socket, localAddress, false});
    connect(socket, &QUdpSocket::readyRead, this,
            [this, socket, localAddress] { ReadBurst(socket, localAddress); });
    return socket;
}

void TDiscoveryWorker::ReadBurst(QUdpSocket* socket, const QString& localAddress) {
    AssertEngineThread();
    QList<TDevice> records;
    Read(socket, localAddress, BurstSlice, records);
    if (!records.isEmpty())
        Q_EMIT Replies(FProtocol.Kind, records);
    if (socket->hasPendingDatagrams()) {
        // The rest after whatever else waits on the engine's loop; the socket
        // may be closed by then.
        QMetaObject::invokeMethod(
            this,
            [this, pending = QPointer<QUdpSocket>(socket), localAddress] {
                if (pending)
                    ReadBurst(pending, localAddress);
            },
            Qt::QueuedConnection);
    }
}

int TDiscoveryWorker::Read(QUdpSocket* socket, const QString& localAddress, int maxDatagrams,
                           QList<TDevice>& records) {
    // One system call per datagram: a flood arrives faster than a check before
    // each read could keep up with. The read that finds nothing ends the slice.
    int read = 0;
    for (; read < maxDatagrams; ++read) {
        QHostAddress peer;
        const qint64 length = socket->readDatagram(FBuffer.data(), FBuffer.size(), &peer);
        if (length < 0)
            break;
        ++FDatagrams;
        // The buffer holds one byte more than the longest reply, so a longer
        // datagram shows as filling it.
        if (length > MaxDatagramSize)
            continue;
        if (FReplies >= MaxRepliesPerSearch)
            continue;
        std::optional<TDevice> record =
            FProtocol.Decode(QByteArrayView(FBuffer.constData(), length),
                             QHostAddress(peer.toIPv4Address()).toString(), localAddress);
        if (!record)
            continue;
        ++FReplies;
        records.append(std::move(*record));
    }
    return read;
}

void TDiscoveryWorker::StopListening() {
    AssertEngineThread();
    QList<TDevice> records;
    for (const TSocket& open : std::as_const(FSockets)) {
        const QDeadlineTimer deadline(MaxDrainMs);
        int drained = 0;
        while (drained < MaxDrainDatagrams && !deadline.hasExpired()) {
            const int read = Read(open.Socket, open.LocalAddress, BurstSlice, records);
            if (read == 0)
                break;
            drained += read;
        }
    }
    CloseSockets();
    if (!records.isEmpty())
        Q_EMIT Replies(FProtocol.Kind, records);
}

void TDiscoveryWorker::Forget() {
    AssertEngineThread();
    CloseSockets();
    FReplies = 0;
    FDatagrams = 0;
}

QList<std::uint16_t> TDiscoveryWorker::Ports() const {
    QList<std::uint16_t> ports;
    for (const TSocket& open : FSockets)
        ports.append(open.Socket->localPort());
    return ports;
}

void TDiscoveryWorker::CloseSockets() {
    for (const TSocket& open : std::as_const(FSockets))
        delete open.Socket;
    FSockets.clear();
    FByAddress = nullptr;
}
