#include "uInterfaceList.h"

#include "Ulangstrings.h"
#include "uAddressText.h"
#include "uNetlink.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// The kernel answers a dump within microseconds; the limit only keeps a broken
// netlink socket from freezing the window thread that asks.
constexpr int DumpTimeoutMs = 2000;
// A dump that the kernel marks as interrupted (the tables changed meanwhile) is
// read again, but not for ever on a system whose configuration keeps changing.
constexpr int MaxScanAttempts = 3;
// The udev record of one interface is a few hundred bytes; anything far larger
// is not one we want to read on the window thread.
constexpr qint64 MaxUdevRecordSize = 64 * 1024;

const QString NoAddress = QStringLiteral("0.0.0.0");

// One NETLINK_ROUTE socket, closed with the object. Not thread-safe; lives on
// the stack of one scan.
class TRouteSocket {
public:
    TRouteSocket() : FFd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~TRouteSocket() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TRouteSocket(const TRouteSocket&) = delete;
    TRouteSocket& operator=(const TRouteSocket&) = delete;

    bool IsOpen() const { return FFd >= 0; }

    // Sends one dump request and collects its messages until NLMSG_DONE.
    // nullopt on any socket error, error reply, malformed datagram or timeout.
    std::optional<QList<QByteArray>> Dump(std::uint16_t type, std::uint8_t family,
                                          bool& interrupted) {
        const std::uint32_t seq = ++FSeq;
        const QByteArray request = NetlinkDumpRequest(type, family, seq);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(FFd, request.constData(), request.size(), 0,
                     reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) != request.size())
            return std::nullopt;

        QList<QByteArray> messages;
        const QDeadlineTimer deadline(DumpTimeoutMs);
        for (;;) {
            const std::optional<QByteArray> datagram = Receive(deadline);
            if (!datagram)
                return std::nullopt;
            if (datagram->isEmpty())
                continue; // not from the kernel
            const TNetlinkDumpChunk chunk = SplitNetlinkDump(*datagram, seq);
            if (chunk.Failed)
                return std::nullopt;
            interrupted = interrupted || chunk.Interrupted;
            messages.append(chunk.Messages);
            if (chunk.Done)
                return messages;
        }
    }

private:
    // The next datagram whole; an empty one when it did not come from the
    // kernel; nullopt on error or when the deadline passes.
    std::optional<QByteArray> Receive(const QDeadlineTimer& deadline) {
        for (;;) {
            pollfd waiting{FFd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return std::nullopt;
            // Peek at the real size first so that no datagram is ever cut short.
            const ssize_t size = ::recv(FFd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (size < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (size < 0)
                return std::nullopt;
            QByteArray datagram(size, '\0');
            sockaddr_nl sender{};
            socklen_t senderSize = sizeof(sender);
            const ssize_t received = ::recvfrom(FFd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                                reinterpret_cast<sockaddr*>(&sender), &senderSize);
            if (received < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (received != size)
                return std::nullopt;
            if (senderSize < sizeof(sender) || sender.nl_family != AF_NETLINK || sender.nl_pid != 0)
                return QByteArray();
            return datagram;
        }
    }

    int FFd;
    std::uint32_t FSeq = 0;
};

struct TRouteTables {
    QList<TNetlinkLink> Links;
    QMap<int, TNetlinkAddress> Addresses;
    QMap<int, QString> Gateways;
};

std::optional<TRouteTables> ReadRouteTables(bool& interrupted) {
    TRouteSocket socket;
    if (!socket.IsOpen())
        return std::nullopt;
    const auto links = socket.Dump(RTM_GETLINK, AF_UNSPEC, interrupted);
    if (!links)
        return std::nullopt;
    const auto addresses = socket.Dump(RTM_GETADDR, AF_INET, interrupted);
    if (!addresses)
        return std::nullopt;
    const auto routes = socket.Dump(RTM_GETROUTE, AF_INET, interrupted);
    if (!routes)
        return std::nullopt;
    return TRouteTables{NetlinkLinksInIndexOrder(*links), FirstNetlinkAddresses(*addresses),
                        NetlinkDefaultGateways(*routes)};
}

// The interface's sysfs directory, or an empty text for a name that could step
// outside /sys/class/net (the name came from a socket, so it is checked).
QString SysfsDirectory(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return {};
    return QStringLiteral("/sys/class/net/") + name;
}

bool IsWireless(const QString& sysfsDirectory) {
    return !sysfsDirectory.isEmpty() &&
           (QFileInfo::exists(sysfsDirectory + QStringLiteral("/wireless")) ||
            QFileInfo::exists(sysfsDirectory + QStringLiteral("/phy80211")));
}

// The model name udev's hardware database gave the interface, or an empty text.
QString UdevModel(int index) {
    QFile record(QStringLiteral("/run/udev/data/n%1").arg(index));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    const QByteArray contents = record.read(MaxUdevRecordSize);
    const QByteArray key = QByteArrayLiteral("E:ID_MODEL_FROM_DATABASE=");
    for (const QByteArray& line : contents.split('\n')) {
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size())).trimmed();
    }
    return {};
}

// The name of the driver bound to the interface's device, or an empty text
// (virtual interfaces have no device).
QString DriverName(const QString& sysfsDirectory) {
    if (sysfsDirectory.isEmpty())
        return {};
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(
        (sysfsDirectory + QStringLiteral("/device/driver")).toStdString(), error);
    if (error)
        return {};
    return QString::fromStdString(target.filename().string());
}

QString Description(const TNetlinkLink& link, const QString& sysfsDirectory) {
    QString description = UdevModel(link.Index);
    if (description.isEmpty())
        description = DriverName(sysfsDirectory);
    if (description.isEmpty())
        description = link.Name;
    return description;
}

std::uint32_t Ipv4Value(const QString& ip) {
    in_addr address{};
    if (::inet_pton(AF_INET, ip.toLatin1().constData(), &address) != 1)
        return 0;
    return address.s_addr;
}

QList<TNIC> BuildInterfaceList(const TRouteTables& tables) {
    QList<TNIC> nics;
    for (const TNetlinkLink& link : tables.Links) {
        if (link.Type != ARPHRD_ETHER)
            continue; // loopback, tunnels, and every other kind of link
        const QString sysfsDirectory = SysfsDirectory(link.Name);
        TNIC nic;
        nic.ConnectionName = link.Alias.isEmpty() ? link.Name : link.Alias;
        nic.Description = Description(link, sysfsDirectory);
        nic.MAC = MACText(link.HardwareAddress);
        nic.Wireless = IsWireless(sysfsDirectory);
        nic.OperStatus = OperStatusFromKernel(link.OperState);
        const auto address = tables.Addresses.constFind(link.Index);
        if (address != tables.Addresses.cend()) {
            nic.IP = address->IP;
            nic.Mask = MaskFromPrefixLength(address->PrefixLength);
            // An address without IFA_F_PERMANENT has a lifetime: a DHCP lease
            // (or another autoconfiguration) handed it out.
            nic.DHCP = address->Permanent ? &sNo : &sYes;
        } else {
            nic.IP = NoAddress;
            nic.Mask = NoAddress;
            nic.DHCP = &sNo;
        }
        nic.IPValue = Ipv4Value(nic.IP);
        nic.Gateway = tables.Gateways.value(link.Index);
        nics.append(nic);
    }
    return nics;
}

} // namespace

QList<TNIC> ReadSystemInterfaces() {
    for (int attempt = 1;; ++attempt) {
        bool interrupted = false;
        const std::optional<TRouteTables> tables = ReadRouteTables(interrupted);
        if (!tables)
            return {};
        if (!interrupted || attempt == MaxScanAttempts)
            return BuildInterfaceList(*tables);
    }
}
