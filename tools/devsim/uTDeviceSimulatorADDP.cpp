// The simulator's Digi modules taking ADDP configuration: new network settings
// in their replies, and a reboot that silences them and moves them to their
// new address for real, so that the PC finds them there.

#include "uSimADDPConfig.h"
#include "uTDeviceSimulator.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void Log(const QString& line) {
    std::fprintf(stderr, "trovix-devsim: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

QString Text(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

QString Text(const TIPv4Bytes& bytes) {
    return u"%1.%2.%3.%4"_s.arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// Adds (RTM_NEWADDR) or removes (RTM_DELADDR) address/prefixLength on
// interface ifIndex and waits for the kernel's acknowledgement.
bool ChangeAddress(unsigned short type, in_addr address, int prefixLength, unsigned ifIndex,
                   QString& error) {
    struct {
        nlmsghdr Header;
        ifaddrmsg Message;
        char Attributes[2 * RTA_SPACE(sizeof(in_addr))];
    } request{};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.Header.nlmsg_type = type;
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    if (type == RTM_NEWADDR)
        request.Header.nlmsg_flags |= NLM_F_CREATE | NLM_F_REPLACE;
    request.Header.nlmsg_seq = 1;
    request.Message.ifa_family = AF_INET;
    request.Message.ifa_prefixlen = static_cast<unsigned char>(prefixLength);
    request.Message.ifa_index = ifIndex;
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
        error = u"netlink socket: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool done = false;
    if (sendto(fd, &request, request.Header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) >= 0) {
        alignas(nlmsghdr) char answer[4096];
        const ssize_t length = recv(fd, answer, sizeof answer, 0);
        const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
        if (length > 0 && NLMSG_OK(header, static_cast<unsigned>(length)) &&
            header->nlmsg_type == NLMSG_ERROR &&
            header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
            nlmsgerr result{};
            std::memcpy(&result, NLMSG_DATA(header), sizeof result);
            done = result.error == 0;
            if (!done)
                error = QString::fromLocal8Bit(std::strerror(-result.error));
        } else {
            error = u"netlink: no acknowledgement"_s;
        }
    } else {
        error = u"netlink send: "_s + QString::fromLocal8Bit(std::strerror(errno));
    }
    close(fd);
    return done;
}

int PrefixLength(const TIPv4Bytes& mask) {
    int ones = 0;
    for (const std::uint8_t byte : mask)
        ones += __builtin_popcount(byte);
    return ones;
}

} // namespace

QByteArray TDeviceSimulator::AnswerADDPConfig(int device, QByteArrayView request, QString& what) {
    TADDPConfig& addp = *FConfig.Devices[device].ADDP;
    const std::optional<TSimADDPRequest> parsed = ParseSimADDPRequest(request);
    if (!parsed || parsed->MAC != addp.MAC)
        return {};
    const std::uint8_t error = ApplySimADDPRequest(*parsed, addp);
    const QString outcome = error == SimADDPSuccess                 ? u"done"_s
                            : error == SimADDPAuthenticationFailure ? u"wrong password"_s
                                                                    : u"invalid value"_s;
    switch (parsed->Kind) {
    case TSimADDPRequestKind::Static:
        what = u"addp static %1/%2 gateway %3, %4"_s.arg(Text(parsed->IP), Text(parsed->Mask),
                                                         Text(parsed->Gateway), outcome);
        break;
    case TSimADDPRequestKind::DHCP:
        what = u"addp dhcp %1, %2"_s.arg(parsed->DHCPOn ? u"on"_s : u"off"_s, outcome);
        break;
    case TSimADDPRequestKind::Reboot:
        what = u"addp reboot for %1 ms, %2"_s.arg(addp.RebootMs).arg(outcome);
        if (error == SimADDPSuccess)
            Reboot(device);
        break;
    }
    return EncodeSimADDPResponse(parsed->Type, addp.MAC, error);
}

void TDeviceSimulator::Reboot(int device) {
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    state.Rebooting = true;
    QTimer::singleShot(FConfig.Devices[device].ADDP->RebootMs, this, [this, device] {
        TDeviceState& rebooted = FStates[static_cast<std::size_t>(device)];
        const TADDPConfig& addp = *FConfig.Devices[device].ADDP;
        rebooted.Rebooting = false;
        in_addr address{};
        std::memcpy(&address, addp.IP.data(), sizeof address);
        const int prefix = PrefixLength(addp.Mask);
        QString error;
        if (address.s_addr == rebooted.Address.s_addr && prefix == rebooted.PrefixLength) {
            Log(FConfig.Devices[device].IP + u" restarted"_s);
        } else if (const QString from = FConfig.Devices[device].IP;
                   MoveDevice(device, address, prefix, error)) {
            Log(from + u" restarted at "_s + FConfig.Devices[device].IP);
        } else {
            Log(from + u" restarted, but could not take its new address: "_s + error);
        }
    });
}

bool TDeviceSimulator::MoveDevice(int device, in_addr to, int prefixLength, QString& error) {
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    if (!ChangeAddress(RTM_NEWADDR, to, prefixLength, state.IfIndex, error))
        return false;
    const auto closeSocket = [this](int& fd) {
        if (fd < 0)
            return;
        for (QSocketNotifier* notifier :
             findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
            if (notifier->socket() == fd)
                delete notifier;
        }
        close(fd);
        fd = -1;
    };
    for (int& fd : state.ReplyFd)
        closeSocket(fd);
    closeSocket(state.ListenFd);
    closeSocket(state.FillerFd);
    state.ListenNotifier = nullptr;

    const in_addr from = state.Address;
    const int fromPrefix = state.PrefixLength;
    state.Address = to;
    state.PrefixLength = prefixLength;
    FConfig.Devices[device].IP = Text(to);
    for (const TSimProtocol protocol :
         {TSimProtocol::QEL, TSimProtocol::Lantronix, TSimProtocol::ADDP}) {
        if (Speaks(device, protocol) && !OpenUDP(protocol, device, error))
            return false;
    }
    if (!OpenController(device, error))
        return false;
    // Another device may still answer from the old address.
    for (const TDeviceState& other : FStates) {
        if (other.Address.s_addr == from.s_addr)
            return true;
    }
    return ChangeAddress(RTM_DELADDR, from, fromPrefix, state.IfIndex, error);
}
