/*
 * Simulates a set of network devices: it answers UDP discovery requests in three protocols and TCP
 * controller sessions, bending both as each device's configured faults demand. Start first finds
 * the interface that carries every device's address, because that index later decides who hears a
 * broadcast, and then opens the sockets. A datagram passes through OnDatagram to Answer, and from
 * there to Send or to the flooder; a TCP connection passes through OnAccept to a session object of
 * its own. Both paths share FStates, which has the same indices as FConfig.Devices. After Start
 * the work is driven by socket notifiers and timers of the Qt event loop.
 */
#include "device_simulator.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Serves the controllers that accept normally; the SYN-dropping fault listens with a backlog of 0
// instead.
constexpr int ListenBacklog = 16;
// How long the SYN-dropping listener waits for its own filler connection to be
// queued; the connection stays inside the namespace and takes well under 1 ms.
constexpr int FillerConnectTimeoutMs = 500;
// The largest UDP payload over IPv4 is 65507 bytes (65535 less 20 for the IP and 8 for the UDP
// header), so no datagram is cut short on receipt.
constexpr std::size_t MaxDatagram = 65536;
// Different garbage datagrams a flood cycles through, so that its rate costs no
// random numbers.
constexpr int FloodPoolSize = 64;

void Log(const QString& line) {
    std::fprintf(stderr, "trovix-devsim: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

// Reads errno, so it has to run before another system call can change it. Callers whose error
// arrives by another route, such as a netlink answer or SO_ERROR, store it in errno first.
QString SystemError(const QString& what) {
    return what + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

QString AddressText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

QString EndpointText(const sockaddr_in& endpoint) {
    return AddressText(endpoint.sin_addr) + u':' + QString::number(ntohs(endpoint.sin_port));
}

std::uint16_t ProtocolPort(TSimProtocol protocol) {
    switch (protocol) {
    case TSimProtocol::QEL:
        return SimQELPort;
    case TSimProtocol::Lantronix:
        return SimLantronixPort;
    case TSimProtocol::ADDP:
        return SimADDPPort;
    }
    return 0;
}

// Start opens sockets by walking this list, so a protocol that is left out here gets no socket
// even if Speaks knows it.
constexpr std::array<TSimProtocol, 3> AllProtocols = {TSimProtocol::QEL, TSimProtocol::Lantronix,
                                                      TSimProtocol::ADDP};

// The address is already in network byte order and is copied as it is; the port comes in host
// order and is swapped here.
sockaddr_in Endpoint(in_addr address, std::uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr = address;
    endpoint.sin_port = htons(port);
    return endpoint;
}

// A non-blocking socket with SO_REUSEADDR bound to address:port, or -1.
int BoundSocket(int type, in_addr address, std::uint16_t port, QString& error) {
    // Non-blocking, so that a notification with nothing left to read cannot stall the event loop
    // in recvmsg or accept4.
    const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = SystemError(u"socket"_s);
        return -1;
    }
    // SO_REUSEADDR must be set before bind: it lets the devices' own UDP sockets and the wildcard
    // listener share one port, and lets a TCP port be bound again while old connections are in
    // TIME_WAIT. IP_PKTINFO makes the kernel attach the destination and interface that OnDatagram
    // chooses devices by.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (type == SOCK_DGRAM)
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    const sockaddr_in endpoint = Endpoint(address, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0) {
        // The message is built before close, which could overwrite errno.
        error = SystemError(u"bind "_s + EndpointText(endpoint));
        close(fd);
        return -1;
    }
    return fd;
}

// The interface index that carries address, or 0 when none does; the prefix
// length of the address goes to prefixLength.
unsigned InterfaceOf(in_addr address, int& prefixLength) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    unsigned index = 0;
    for (const ifaddrs* entry = list; entry && index == 0; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        sockaddr_in local{};
        std::memcpy(&local, entry->ifa_addr, sizeof local);
        if (local.sin_addr.s_addr != address.s_addr)
            continue;
        index = if_nametoindex(entry->ifa_name);
        prefixLength = 32;
        if (entry->ifa_netmask) {
            sockaddr_in mask{};
            std::memcpy(&mask, entry->ifa_netmask, sizeof mask);
            prefixLength = __builtin_popcount(mask.sin_addr.s_addr);
        }
    }
    freeifaddrs(list);
    return index;
}

// One accepted controller connection: the handshake, then the identification,
// shaped by the device's TCP faults. Owned by the simulator (Qt parent); deletes
// itself when either side closes.
class TControllerSession : public QObject {
public:
    // Takes over fd, which CloseSocket closes. The notifier is enabled from the start, so requests
    // are read once control is back in the event loop.
    TControllerSession(int fd, const TSimDevice& device, const QString& peer, QObject* parent)
        : QObject(parent), FFd(fd), FDevice(device), FPeer(peer),
          FNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        FDripTimer.setInterval(FDevice.Faults.DripIntervalMs);
        connect(&FDripTimer, &QTimer::timeout, this, [this] { DripByte(); });
    }
    // After Finish the descriptor is already -1 and CloseSocket does nothing, so it is not closed
    // twice.
    ~TControllerSession() override { CloseSocket(); }
    // False from Finish until the deferred deletion. OnAccept needs this to tell a live client
    // from one that is only waiting to be deleted.
    bool Open() const { return FFd >= 0; }
    TControllerSession(const TControllerSession&) = delete;
    TControllerSession& operator=(const TControllerSession&) = delete;

private:
    // Names the request expected next. A complete identification leads back to Handshake, so a
    // client can go round again on the same connection. Mute has no way out: input is still read,
    // so a close by the client is noticed, but requests are thrown away.
    enum class TState { Handshake, Identification, Mute };

    void OnReadable() {
        char buffer[512];
        // One read per notification is enough: the notifier fires again while the socket holds
        // more than these 512 bytes. A count of 0 means the peer closed, and is handled like a
        // real error.
        const ssize_t count = recv(FFd, buffer, sizeof buffer, 0);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count <= 0) {
            Finish();
            return;
        }
        FInput.append(buffer, count);
        Process();
    }

    // Requests are 4 bytes with no framing; they may arrive split or together.
    void Process() {
        constexpr qsizetype RequestLength = 4;
        // FFd is tested in each round because a handler may call Finish. A pending reply stops the
        // loop, and the timer in Identification calls Process again for whatever queued up
        // meanwhile. If "QEL?QELi" arrives in one read, the loop runs twice; if only "QEL"
        // arrives, it stays in FInput until the fourth byte comes.
        while (FFd >= 0 && !FReplyPending && FInput.size() >= RequestLength) {
            const QByteArray request = FInput.left(RequestLength);
            FInput.remove(0, RequestLength);
            if (FState == TState::Mute)
                continue;
            if (FState == TState::Handshake)
                Handshake(request);
            else
                Identification(request);
        }
    }

    void Handshake(const QByteArray& request) {
        if (request != QByteArrayView("QEL?")) {
            Log(FDevice.IP + u" tcp unexpected handshake request from "_s + FPeer + u", closing"_s);
            Finish();
            return;
        }
        switch (FDevice.Faults.TCP) {
        case TTCPFault::Silent:
            Log(FDevice.IP + u" tcp handshake from "_s + FPeer + u" left unanswered"_s);
            FState = TState::Mute;
            return;
        case TTCPFault::WrongHandshake:
            // The state stays at Handshake, so a client that repeats its handshake gets the same
            // wrong bytes again, while one that goes on to identification is disconnected for an
            // unexpected request.
            Write(FDevice.Faults.HandshakeReply);
            Log(FDevice.IP + u" tcp handshake from "_s + FPeer + u" answered wrongly ("_s +
                QString::fromLatin1(FDevice.Faults.HandshakeReply.toHex(' ')) + u')');
            return;
        // Also taken by faults that act only later, such as CloseMidReply and DripIdentification,
        // so their handshake is normal. Controller can be dereferenced because OpenController
        // listens only for devices that have one.
        default: {
            const bool drip = FDevice.Faults.TCP == TTCPFault::Drip;
            Write(EncodeHandshakeReply(FDevice.Controller->Form), drip);
            Log(FDevice.IP + u" tcp handshake from "_s + FPeer + u" answered, form "_s +
                QString::number(FDevice.Controller->Form) + DripText(drip));
            FState = TState::Identification;
            return;
        }
        }
    }

    void Identification(const QByteArray& request) {
        if (request != QByteArrayView("QELi")) {
            Log(FDevice.IP + u" tcp unexpected identification request from "_s + FPeer +
                u", closing"_s);
            Finish();
            return;
        }
        // Holds back further requests until the reply has been written, which keeps replies in
        // request order. Even a delay of 0 goes through the event loop. With the session as
        // context object, the timer's function is not called once the session is deleted.
        FReplyPending = true;
        QTimer::singleShot(FDevice.Faults.IdentificationDelayMs, this, [this] {
            FReplyPending = false;
            if (FFd < 0)
                return; // the client went away while we waited
            const QByteArray reply = EncodeIdentificationReply(*FDevice.Controller);
            const QString delay = FDevice.Faults.IdentificationDelayMs > 0
                                      ? u" after %1 ms"_s.arg(FDevice.Faults.IdentificationDelayMs)
                                      : QString();
            if (FDevice.Faults.TCP == TTCPFault::CloseMidReply) {
                // If CloseAfterBytes exceeds the reply, left returns all of it and the connection
                // still closes; the log therefore takes the smaller number. With 10 bytes of a
                // 60-byte reply, it reads "cut after 10 of 60 bytes".
                Write(reply.left(FDevice.Faults.CloseAfterBytes));
                Log(FDevice.IP + u" tcp identification to "_s + FPeer +
                    u" cut after %1 of %2 bytes"_s
                        .arg(std::min<qsizetype>(FDevice.Faults.CloseAfterBytes, reply.size()))
                        .arg(reply.size()) +
                    delay + u", closing"_s);
                Finish();
                return;
            }
            // Drip slows both replies, DripIdentification only this one.
            const bool drip = FDevice.Faults.TCP == TTCPFault::Drip ||
                              FDevice.Faults.TCP == TTCPFault::DripIdentification;
            Write(reply, drip);
            Log(FDevice.IP + u" tcp identification to "_s + FPeer +
                u", %1 bytes"_s.arg(reply.size()) + delay + DripText(drip));
            // The state must change before Process runs, since the loop judges the next waiting
            // request by it.
            FState = TState::Handshake;
            Process();
        });
    }

    // drip: the bytes go out one per drip interval, the first at once, after
    // whatever is still dripping.
    void Write(const QByteArray& bytes, bool drip = false) {
        // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error; without it
        // SIGPIPE would end the whole simulator.
        if (!drip) {
            if (FFd >= 0 && !bytes.isEmpty())
                send(FFd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
            return;
        }
        // An active timer means earlier bytes are still going out, so new ones only join the
        // queue. Otherwise the first byte leaves now: with a 50 ms interval, three bytes go out at
        // 0, 50 and 100 ms. A single byte never starts the timer.
        FDrip.append(bytes);
        if (!FDripTimer.isActive()) {
            DripByte();
            if (!FDrip.isEmpty())
                FDripTimer.start();
        }
    }

    // Called by Write for the first byte and by the timer for the rest. It stops the timer as soon
    // as the queue is empty or the socket is closed, and logs completion only while the connection
    // is open.
    void DripByte() {
        if (FFd >= 0 && !FDrip.isEmpty())
            send(FFd, FDrip.constData(), 1, MSG_NOSIGNAL);
        FDrip.remove(0, 1);
        if (FDrip.isEmpty() || FFd < 0) {
            FDripTimer.stop();
            if (FFd >= 0)
                Log(FDevice.IP + u" tcp drip to "_s + FPeer + u" complete"_s);
        }
    }

    QString DripText(bool drip) const {
        return drip ? u", dripped one byte every %1 ms"_s.arg(FDevice.Faults.DripIntervalMs)
                    : QString();
    }

    // Runs inside the notifier's slot, a timer's function or the loop in Process, so the object
    // must outlive the current call: the socket closes at once, the deletion waits for the event
    // loop.
    void Finish() {
        CloseSocket();
        deleteLater();
    }

    // The notifier is switched off before close because the kernel may hand the same descriptor
    // number to the next socket. The -1 then marks the session as closed for Open, Process and the
    // pending timers.
    void CloseSocket() {
        if (FFd < 0)
            return;
        FDripTimer.stop();
        FNotifier->setEnabled(false);
        close(FFd);
        FFd = -1;
    }

    int FFd;
    const TSimDevice& FDevice; // owned by the simulator, which outlives its sessions
    QString FPeer;
    QSocketNotifier* FNotifier;
    // Bytes not yet taken as requests: part of one, or whole ones waiting behind a pending reply.
    QByteArray FInput;
    TState FState = TState::Handshake;
    bool FReplyPending = false;
    QByteArray FDrip; // reply bytes still to drip
    QTimer FDripTimer;
};

} // namespace

// Adds or removes one IPv4 address through rtnetlink; type is RTM_NEWADDR or RTM_DELADDR. It sends
// a single request and blocks until the kernel has answered. The process needs CAP_NET_ADMIN in
// the namespace. On false, error says which step failed.
bool ChangeInterfaceAddress(unsigned short type, in_addr address, int prefixLength,
                            unsigned ifIndex, QString& error) {
    struct {
        nlmsghdr Header;
        ifaddrmsg Message;
        char Attributes[2 * RTA_SPACE(sizeof(in_addr))];
    } request{};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.Header.nlmsg_type = type;
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    // With NLM_F_REPLACE, adding an address the interface already has succeeds instead of failing
    // with EEXIST.
    if (type == RTM_NEWADDR)
        request.Header.nlmsg_flags |= NLM_F_CREATE | NLM_F_REPLACE;
    request.Header.nlmsg_seq = 1;
    request.Message.ifa_family = AF_INET;
    request.Message.ifa_prefixlen = static_cast<unsigned char>(prefixLength);
    request.Message.ifa_index = ifIndex;
    // Both attributes carry the same address, as usual on an interface without a peer address.
    // Each is placed at the aligned end of the message, whose length grows from 24 to 32 to 40
    // bytes, exactly filling the Attributes room.
    for (const unsigned short attributeType : {IFA_LOCAL, IFA_ADDRESS}) {
        auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                    NLMSG_ALIGN(request.Header.nlmsg_len));
        attribute->rta_type = attributeType;
        attribute->rta_len = RTA_LENGTH(sizeof(in_addr));
        std::memcpy(RTA_DATA(attribute), &address, sizeof(in_addr));
        request.Header.nlmsg_len =
            NLMSG_ALIGN(request.Header.nlmsg_len) + RTA_SPACE(sizeof(in_addr));
    }

    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        error = SystemError(u"netlink socket"_s);
        return false;
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool done = false;
    if (sendto(fd, &request, request.Header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
        error = SystemError(u"netlink send"_s);
    } else {
        alignas(nlmsghdr) char answer[4096];
        const ssize_t length = recv(fd, answer, sizeof answer, 0);
        const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
        if (length < 0) {
            error = SystemError(u"netlink receive"_s);
        } else if (!NLMSG_OK(header, static_cast<unsigned>(length)) ||
                   header->nlmsg_type != NLMSG_ERROR ||
                   header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
            error = u"netlink: unexpected answer"_s;
        } else {
            nlmsgerr result{};
            std::memcpy(&result, NLMSG_DATA(header), sizeof result);
            // The kernel reports 0 for success or a negative errno value; -1, for example, becomes
            // 1, which is EPERM, and SystemError can then put it into words.
            errno = -result.error;
            done = result.error == 0;
            if (!done)
                error = SystemError(type == RTM_NEWADDR ? u"adding the address"_s
                                                        : u"removing the address"_s);
        }
    }
    close(fd);
    return done;
}

// The generators read the seed from FConfig because config has already been moved from, so FConfig
// has to be declared before them. Loss has its own generator: the number of garbage datagrams
// drawn does not shift which packets get lost, and a seed repeats the pattern.
TDeviceSimulator::TDeviceSimulator(TSimConfig config, QObject* parent)
    : QObject(parent), FConfig(std::move(config)), FRandom(FConfig.Seed),
      FLossRandom(FConfig.Seed) {}

// The order matters. Sessions refer to devices inside FConfig, so they are deleted here while the
// members still exist; the QObject base would delete them only after the members are gone. The
// notifiers also go before the descriptors they watch are closed.
TDeviceSimulator::~TDeviceSimulator() {
    // The floods send from our sockets: they end before the sockets close.
    FFlooder.reset();
    // Sessions (children) close their own sockets; the notifiers are children too.
    qDeleteAll(findChildren<QObject*>(Qt::FindDirectChildrenOnly));
    for (int fd : FListenerFds)
        close(fd);
    for (const TDeviceState& state : FStates) {
        for (int fd : state.ReplyFd) {
            if (fd >= 0)
                close(fd);
        }
        if (state.ListenFd >= 0)
            close(state.ListenFd);
        if (state.FillerFd >= 0)
            close(state.FillerFd);
    }
}

bool TDeviceSimulator::Start(QString& error) {
    // Sized once, before any socket is opened. On a failure further down, Start returns at once
    // and leaves the sockets opened so far to the destructor.
    FStates.resize(static_cast<std::size_t>(FConfig.Devices.size()));
    for (int i = 0; i < FConfig.Devices.size(); ++i) {
        TDeviceState& state = FStates[static_cast<std::size_t>(i)];
        inet_pton(AF_INET, FConfig.Devices[i].IP.toLatin1().constData(), &state.Address);
        state.IfIndex = InterfaceOf(state.Address, state.PrefixLength);
        if (state.IfIndex == 0) {
            error = u"address "_s + FConfig.Devices[i].IP +
                    u" is not assigned to an interface of this network namespace"_s;
            return false;
        }
    }
    for (TSimProtocol protocol : AllProtocols) {
        // The wildcard listener is opened only if some device speaks the protocol, so the ports of
        // unused protocols stay free.
        bool anyDevice = false;
        for (int i = 0; i < FConfig.Devices.size(); ++i) {
            if (!Speaks(i, protocol))
                continue;
            anyDevice = true;
            if (!OpenUDP(protocol, i, error))
                return false;
        }
        if (anyDevice && !OpenUDP(protocol, -1, error))
            return false;
    }
    for (int i = 0; i < FConfig.Devices.size(); ++i) {
        if (!OpenController(i, error))
            return false;
    }
    return true;
}

// A protocol is spoken when its optional block is configured. OnDatagram asks this before it calls
// Answer, which then dereferences the block without a check.
bool TDeviceSimulator::Speaks(int device, TSimProtocol protocol) const {
    const TSimDevice& config = FConfig.Devices[device];
    switch (protocol) {
    case TSimProtocol::QEL:
        return config.QEL.has_value();
    case TSimProtocol::Lantronix:
        return config.Lantronix.has_value();
    case TSimProtocol::ADDP:
        return config.ADDP.has_value();
    }
    return false;
}

// The simulator owns the notifier as its parent, so callers may ignore the result. OpenController
// keeps it because Vanish has to switch it off.
QSocketNotifier* TDeviceSimulator::Watch(int fd, const std::function<void()>& onReadable) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, onReadable);
    return notifier;
}

// device -1 opens the protocol's wildcard listener, which receives the limited
// broadcasts and, for ADDP, the multicast group on every device's interface.
// A device's own socket is bound to its address: it receives requests sent to
// that address and sends the device's answers, so they come from its address.
bool TDeviceSimulator::OpenUDP(TSimProtocol protocol, int device, QString& error) {
    const std::uint16_t port = ProtocolPort(protocol);
    if (device >= 0) {
        TDeviceState& state = FStates[static_cast<std::size_t>(device)];
        const int fd = BoundSocket(SOCK_DGRAM, state.Address, port, error);
        if (fd < 0)
            return false;
        // The enumerator's value serves as the index into ReplyFd, here as well as in Send,
        // StartFlood and StartManyMACs.
        state.ReplyFd[static_cast<std::size_t>(protocol)] = fd;
        Watch(fd, [this, fd, protocol] { OnDatagram(fd, protocol); });
        return true;
    }
    // For a unicast request the kernel prefers the socket bound to that very address, so this
    // listener does not see it as well and the device answers once.
    const int fd = BoundSocket(SOCK_DGRAM, in_addr{htonl(INADDR_ANY)}, port, error);
    if (fd < 0)
        return false;
    FListenerFds.push_back(fd);
    if (protocol == TSimProtocol::ADDP) {
        // Interfaces on which the group is already joined. Joining it twice on one interface with
        // the same socket fails with EADDRINUSE, so three devices on two interfaces lead to two
        // joins.
        std::vector<unsigned> joined;
        for (int i = 0; i < FConfig.Devices.size(); ++i) {
            const TDeviceState& state = FStates[static_cast<std::size_t>(i)];
            if (!Speaks(i, protocol) ||
                std::find(joined.begin(), joined.end(), state.IfIndex) != joined.end())
                continue;
            ip_mreqn membership{};
            inet_pton(AF_INET, SimADDPGroup, &membership.imr_multiaddr);
            membership.imr_address = state.Address;
            membership.imr_ifindex = static_cast<int>(state.IfIndex);
            if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
                0) {
                error = SystemError(u"joining "_s + QString::fromLatin1(SimADDPGroup) + u" on "_s +
                                    FConfig.Devices[i].IP);
                return false;
            }
            joined.push_back(state.IfIndex);
        }
    }
    Watch(fd, [this, fd, protocol] { OnDatagram(fd, protocol); });
    return true;
}

bool TDeviceSimulator::OpenController(int device, QString& error) {
    const TSimDevice& config = FConfig.Devices[device];
    // Refuse needs no socket: with nobody listening on the port, the kernel itself answers a SYN
    // with a reset. Both cases count as success.
    if (!config.Controller || config.Faults.TCP == TTCPFault::Refuse)
        return true;
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    state.ListenFd = BoundSocket(SOCK_STREAM, state.Address, SimControllerPort, error);
    if (state.ListenFd < 0)
        return false;
    if (config.Faults.TCP != TTCPFault::DropSyn) {
        if (listen(state.ListenFd, ListenBacklog) != 0) {
            error = SystemError(u"listen"_s);
            return false;
        }
        state.ListenNotifier = Watch(state.ListenFd, [this, device] { OnAccept(device); });
        return true;
    }
    // With a backlog of 0 the accept queue is full as soon as it holds one
    // connection, and the kernel then drops every further SYN: the port neither
    // refuses nor answers, as behind a filter that drops packets. The one
    // connection is our own, never accepted.
    if (listen(state.ListenFd, 0) != 0) {
        error = SystemError(u"listen"_s);
        return false;
    }
    state.FillerFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in endpoint = Endpoint(state.Address, SimControllerPort);
    if (state.FillerFd < 0 ||
        (::connect(state.FillerFd, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) !=
             0 &&
         errno != EINPROGRESS)) {
        error = SystemError(u"connecting the accept-queue filler to "_s + EndpointText(endpoint));
        return false;
    }
    // Without SYN cookies a listener with backlog 0 drops even the filler's SYN;
    // a filler still connecting when the wait ends shows that SYNs are dropped
    // just as well. Only a refused or failed filler means the fault is not in place.
    pollfd wait{state.FillerFd, POLLOUT, 0};
    // poll also reports a failed connect as ready, so SO_ERROR has to tell a finished connection
    // from a refused one. A result of 0 means the wait ran out, which is accepted.
    const int ready = poll(&wait, 1, FillerConnectTimeoutMs);
    int socketError = 0;
    socklen_t length = sizeof socketError;
    if (ready < 0 || (ready == 1 && (getsockopt(state.FillerFd, SOL_SOCKET, SO_ERROR, &socketError,
                                                &length) != 0 ||
                                     socketError != 0))) {
        errno = socketError;
        error = SystemError(u"the accept-queue filler of "_s + EndpointText(endpoint) +
                            u" failed; SYNs would not be dropped"_s);
        return false;
    }
    Log(config.IP + u" tcp drops SYNs on port %1"_s.arg(SimControllerPort));
    return true;
}

void TDeviceSimulator::OnAccept(int device) {
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    if (state.ListenFd < 0)
        return; // vanished while the notification was on its way
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(state.ListenFd, reinterpret_cast<sockaddr*>(&peer), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const TSimDevice& config = FConfig.Devices[device];
    // The cast holds because Client is assigned only at the end of this method, with a
    // TControllerSession.
    auto* client = static_cast<TControllerSession*>(state.Client.data());
    if (config.Faults.OneClient && client && client->Open()) {
        // A zero linger turns the close into a reset, as a busy serial tunnel does.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
        Log(config.IP + u" tcp connection from "_s + EndpointText(peer) +
            u" reset: one client at a time"_s);
        return;
    }
    // Without OneClient, a new connection merely replaces the pointer; earlier sessions keep
    // running as children of the simulator until they close.
    state.Client = new TControllerSession(fd, config, EndpointText(peer), this);
}

void TDeviceSimulator::OnDatagram(int fd, TSimProtocol protocol) {
    QByteArray buffer(MaxDatagram, Qt::Uninitialized);
    sockaddr_in from{};
    iovec vector{buffer.data(), static_cast<std::size_t>(buffer.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t count = recvmsg(fd, &message, 0);
    if (count < 0)
        return;
    buffer.truncate(count);

    // If no packet information arrives, the index stays 0 and no device matches, as Start rejects
    // a device whose interface index is 0.
    unsigned ifIndex = 0;
    in_addr destination{};
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO &&
            header->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            ifIndex = static_cast<unsigned>(info.ipi_ifindex);
            // ipi_addr is the destination in the packet's header. ipi_spec_dst would name a local
            // address even for a broadcast, and the two cases below could not be told apart.
            destination = info.ipi_addr;
        }
    }
    // Sent to one device's address: that device alone answers. Broadcast or
    // multicast: every device of the protocol on the interface it came in on.
    int addressed = -1;
    for (int i = 0; i < FConfig.Devices.size(); ++i) {
        if (FStates[static_cast<std::size_t>(i)].Address.s_addr == destination.s_addr)
            addressed = i;
    }
    // Take devices 0 and 1 on interface 2 and device 2 on interface 3. A broadcast arriving on
    // interface 2 goes to devices 0 and 1, a request to device 2's address to device 2 alone. If
    // the addressed device does not speak the protocol, nobody answers.
    for (int i = 0; i < FConfig.Devices.size(); ++i) {
        const bool chosen = addressed >= 0
                                ? i == addressed
                                : FStates[static_cast<std::size_t>(i)].IfIndex == ifIndex;
        if (chosen && Speaks(i, protocol))
            Answer(i, protocol, buffer, from);
    }
}

// Builds one device's reply and applies its UDP faults. An empty what after the switch means the
// datagram was no request for this device, and it is dropped without a log line. A lost request
// sets off no further fault, whereas a lost reply still starts floods and the vanish timer, since
// the device did receive the request.
void TDeviceSimulator::Answer(int device, TSimProtocol protocol, QByteArrayView request,
                              const sockaddr_in& from) {
    const TSimDevice& config = FConfig.Devices[device];
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    if (state.Vanished || state.Rebooting)
        return;
    QByteArray reply;
    QString what;
    switch (protocol) {
    case TSimProtocol::QEL:
        if (IsQELRequest(request)) {
            reply = EncodeQELReply(*config.QEL);
            what = u"qel reply"_s;
        }
        break;
    case TSimProtocol::Lantronix:
        if (const auto query = LantronixQuery(request)) {
            // The setting names the one reply that is still given: with Product the 0xF4 query,
            // which asks for the firmware reply, goes unanswered, and with Firmware the other
            // queries do.
            const TLantronixReplies replies = config.Faults.LantronixReplies;
            if ((replies == TLantronixReplies::Product && *query == 0xF4) ||
                (replies == TLantronixReplies::Firmware && *query != 0xF4)) {
                Log(config.IP + u" lantronix 0x"_s + QString::number(*query, 16).toUpper() +
                    u" request from "_s + EndpointText(from) + u" left unanswered"_s);
                return;
            }
            reply = *query == 0xF4 ? EncodeLantronixFirmwareReply(*config.Lantronix)
                                   : EncodeLantronixProductReply(*config.Lantronix);
            what = *query == 0xF4 ? u"lantronix 0xF5 reply"_s : u"lantronix 0xF7 reply"_s;
        }
        break;
    case TSimProtocol::ADDP:
        if (IsADDPDiscoveryFor(request, config.ADDP->MAC)) {
            reply = EncodeADDPReply(*config.ADDP);
            what = u"addp reply"_s;
        } else {
            reply = AnswerADDPConfig(device, request, what);
        }
        break;
    }
    if (what.isEmpty())
        return;
    if (Lost(device)) {
        Log(config.IP + u' ' + what + u" to "_s + EndpointText(from) +
            u" withheld: the request was lost"_s);
        return;
    }
    // A second, independent draw, this time for the way back. With a loss of 0.1, the real reply
    // gets through in 0.9 * 0.9, or 81 percent of cases.
    const bool replyLost = Lost(device);
    if (config.Faults.FloodPerSecond > 0)
        StartFlood(device, protocol, from);
    // The first request that gets through starts the countdown; later ones do not restart it.
    if (config.Faults.Vanish != TVanish::None && !state.VanishPlanned) {
        state.VanishPlanned = true;
        QTimer::singleShot(config.Faults.VanishAfterMs, this, [this, device] { Vanish(device); });
    }
    // The series of replies takes the place of the single one, so the junk, garbage and delay
    // settings below do not apply to it.
    if (protocol == TSimProtocol::QEL && config.Faults.ManyMACs > 0 && !replyLost) {
        StartManyMACs(device, from);
        return;
    }
    // The order is what the client sees: junk, then the real reply, then garbage. Two junk sizes
    // and a Garbage of 1 make four datagrams with the real one third. If the reply is lost, the
    // other three are still sent.
    QList<QByteArray> datagrams;
    for (int size : config.Faults.JunkSizes)
        datagrams.append(GarbageDatagram(protocol, FRandom, size));
    if (replyLost)
        what += u" lost on the way"_s;
    else if (!config.Faults.GarbageOnly)
        datagrams.append(ShapeDatagram(reply, protocol, config.Faults));
    for (int i = 0; i < config.Faults.Garbage; ++i)
        datagrams.append(GarbageDatagram(protocol, FRandom));
    if (datagrams.isEmpty()) {
        Log(config.IP + u' ' + what + u" to "_s + EndpointText(from));
        return;
    }
    if (config.Faults.UDPDelayMs == 0) {
        Send(device, protocol, datagrams, from, what);
        return;
    }
    // Everything is captured by value, because the timer fires after this call and its arguments
    // are gone.
    QTimer::singleShot(
        config.Faults.UDPDelayMs, this, [this, device, protocol, datagrams, from, what] {
            Send(device, protocol, datagrams, from,
                 what + u" after %1 ms"_s.arg(FConfig.Devices[device].Faults.UDPDelayMs));
        });
}

void TDeviceSimulator::Send(int device, TSimProtocol protocol, const QList<QByteArray>& datagrams,
                            const sockaddr_in& to, const QString& what) {
    // Sending from the device's own socket gives the answer that device's source address, even if
    // the request came in through the wildcard listener.
    const int fd =
        FStates[static_cast<std::size_t>(device)].ReplyFd[static_cast<std::size_t>(protocol)];
    QStringList sizes;
    for (const QByteArray& datagram : datagrams) {
        const ssize_t sent =
            sendto(fd, datagram.constData(), static_cast<std::size_t>(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // A failed send leaves its error text in the list in place of the size, and the remaining
        // datagrams are still tried.
        sizes.append(sent < 0 ? SystemError(u"failed"_s) : QString::number(datagram.size()));
    }
    const TFaults& faults = FConfig.Devices[device].Faults;
    QString shape;
    if (!faults.JunkSizes.isEmpty())
        shape += u", %1 junk first"_s.arg(faults.JunkSizes.size());
    if (faults.GarbageOnly)
        shape += u", real reply withheld"_s;
    if (faults.Garbage > 0)
        shape += u", with %1 garbage"_s.arg(faults.Garbage);
    Log(FConfig.Devices[device].IP + u' ' + what + u" to "_s + EndpointText(to) + u" ("_s +
        sizes.join(u", "_s) + u" bytes"_s + shape + u')');
}

// A loss set on the device overrides the general one, even when it is 0: with 0.2 in general and 0
// here, nothing is lost. A loss of 0 draws no random number, so such a device does not shift the
// pattern of the others.
bool TDeviceSimulator::Lost(int device) {
    const double loss = FConfig.Devices[device].Faults.Loss.value_or(FConfig.Loss);
    return loss > 0 && std::bernoulli_distribution(loss)(FLossRandom);
}

void TDeviceSimulator::StartFlood(int device, TSimProtocol protocol, const sockaddr_in& to) {
    const TSimDevice& config = FConfig.Devices[device];
    TSimFlooder::TFlood flood;
    flood.Socket =
        FStates[static_cast<std::size_t>(device)].ReplyFd[static_cast<std::size_t>(protocol)];
    flood.To = to;
    flood.PerSecond = config.Faults.FloodPerSecond;
    flood.DurationMs = config.Faults.FloodMs;
    flood.Name = config.IP + u" flood to "_s + EndpointText(to);
    for (int i = 0; i < FloodPoolSize; ++i)
        flood.Pool.append(GarbageDatagram(protocol, FRandom));
    // One flooder, created on first need, serves the floods of all devices and the many-MAC
    // replies.
    if (!FFlooder)
        FFlooder = std::make_unique<TSimFlooder>(Log);
    if (FFlooder->Start(std::move(flood)))
        Log(config.IP +
            u" flood of %1 garbage datagrams a second to "_s.arg(config.Faults.FloodPerSecond) +
            EndpointText(to) + u" for %1 ms"_s.arg(config.Faults.FloodMs));
}

void TDeviceSimulator::StartManyMACs(int device, const sockaddr_in& to) {
    const TSimDevice& config = FConfig.Devices[device];
    const TFaults& faults = config.Faults;
    TSimFlooder::TFlood flood;
    flood.Socket = FStates[static_cast<std::size_t>(device)]
                       .ReplyFd[static_cast<std::size_t>(TSimProtocol::QEL)];
    flood.To = to;
    // The rate also divides the duration below, so it must be at least 1. The division rounds up:
    // 1000 MACs at 300 a second give 3334 ms, where plain division would give 3333 and end just
    // before the last reply is due. The product is 64 bits wide because it leaves the int range
    // beyond about 2.1 million MACs.
    flood.PerSecond = faults.ManyMACsPerSecond;
    // Every reply once: the last one is due within the flood's time.
    flood.DurationMs = static_cast<int>(
        (static_cast<std::int64_t>(faults.ManyMACs) * 1000 + faults.ManyMACsPerSecond - 1) /
        faults.ManyMACsPerSecond);
    flood.Name = config.IP + u" replies with %1 MACs to "_s.arg(faults.ManyMACs) + EndpointText(to);
    TQELReplyConfig qel = *config.QEL;
    const TMACBytes base = qel.MAC.value_or(TMACBytes{});
    // The last three bytes count up from the device's own MAC.
    const std::uint32_t low =
        (std::uint32_t{base[3]} << 16) | (std::uint32_t{base[4]} << 8) | base[5];
    for (int i = 0; i < faults.ManyMACs; ++i) {
        TMACBytes mac = base;
        // The mask wraps the count within the last three bytes, so the first three never change:
        // after FF FF FF comes 00 00 00. With i at 0 the device's own MAC is used.
        const std::uint32_t value = (low + static_cast<std::uint32_t>(i)) & 0xFFFFFF;
        mac[3] = static_cast<std::uint8_t>(value >> 16);
        mac[4] = static_cast<std::uint8_t>(value >> 8);
        mac[5] = static_cast<std::uint8_t>(value);
        qel.MAC = mac;
        flood.Pool.append(ShapeDatagram(EncodeQELReply(qel), TSimProtocol::QEL, faults));
    }
    if (!FFlooder)
        FFlooder = std::make_unique<TSimFlooder>(Log);
    if (FFlooder->Start(std::move(flood)))
        Log(config.IP +
            u" qel replies with %1 MACs, %2 a second, to "_s.arg(faults.ManyMACs)
                .arg(faults.ManyMACsPerSecond) +
            EndpointText(to));
}

// Vanished is set first and silences Answer for every protocol, whichever kind of vanishing
// follows.
void TDeviceSimulator::Vanish(int device) {
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    const TSimDevice& config = FConfig.Devices[device];
    state.Vanished = true;
    if (config.Faults.Vanish == TVanish::TCP) {
        if (state.ListenNotifier)
            state.ListenNotifier->setEnabled(false);
        // The descriptors become -1 so that the destructor does not close them again and an accept
        // notification already on its way finds nothing to do. Sessions accepted earlier have
        // sockets of their own and go on.
        for (int* fd : {&state.ListenFd, &state.FillerFd}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
        Log(config.IP + u" vanished: its controller no longer listens"_s);
        return;
    }
    QString error;
    // Uses the prefix length and interface index that Start recorded. The device's sockets stay
    // open until the destructor, and if the removal fails the device still stays silent on UDP.
    if (ChangeInterfaceAddress(RTM_DELADDR, state.Address, state.PrefixLength, state.IfIndex,
                               error))
        Log(config.IP + u" vanished: address removed"_s);
    else
        Log(config.IP + u" could not vanish: "_s + error);
}
