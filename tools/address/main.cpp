// trovix-address: the one part of Trovix that runs as root. It gives the PC a
// temporary host address in the subnet of a module that lies outside the
// subnets of its connection, with a host route to the module over that
// connection, keeps it alive while its caller holds it, and removes it, and
// whatever a killed run of its own left behind, afterwards.
//
//   trovix-address hold CONNECTION MODULE PREFIX
//       Checks the request (exit status: TReachOutcome), removes leftovers,
//       chooses the address (or the one already held on that connection and
//       subnet) and prints "proposed ADDRESS". On the line "add" it adds the
//       address and the host route and prints "reached ADDRESS SECONDS"; then
//       it renews the lifetime until its standard input ends or says
//       "release", or SIGINT, SIGTERM or SIGHUP comes, and removes what it
//       added. A failed change prints "error ERRNO" and exits SystemError.
//
// It is started through pkexec by an unprivileged window (or run by root),
// so it trusts nothing of its caller: the arguments are checked
// (CheckReachRequest), the environment is not read, and it removes only
// addresses carrying its label and routes carrying its protocol number. Who
// holds what is written under /run/trovix, one file per holder, locked while
// the holder lives: a file nobody locks is a killed holder's, and what no
// live holder's file names is removed.

#include "address_spec.h"
#include "arp_probe.h"
#include "rtnetlink.h"
#include "temporary_address.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char RecordDirectory[] = "/run/trovix";
// A record is one short line: anything longer is not ours.
constexpr qint64 MaxRecordBytes = 128;

int Exit(TReachOutcome outcome) {
    return static_cast<int>(outcome);
}

void Say(const char* format, const QString& value = {}) {
    std::fprintf(stderr, "trovix-address: ");
    std::fprintf(stderr, format, value.toLocal8Bit().constData());
    std::fprintf(stderr, "\n");
}

bool Print(const QByteArray& line) {
    return std::fwrite(line.constData(), 1, line.size(), stdout) == std::size_t(line.size()) &&
           std::fflush(stdout) == 0;
}

// One temporary address held for one module: what a record names.
struct THold {
    int Index = 0;
    quint32 Address = 0;
    quint32 Module = 0;

    QByteArray Line() const {
        return QByteArray::number(Index) + ' ' + IPv4Text(Address).toLatin1() + ' ' +
               IPv4Text(Module).toLatin1() + '\n';
    }
};

std::optional<THold> ParseHold(const QByteArray& bytes) {
    const QList<QByteArray> fields = bytes.trimmed().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int index = fields[0].toInt(&ok);
    const std::optional<quint32> address = ParseIPv4Address(QString::fromLatin1(fields[1]));
    const std::optional<quint32> module = ParseIPv4Address(QString::fromLatin1(fields[2]));
    if (!ok || index <= 0 || !address || !module)
        return std::nullopt;
    return THold{index, *address, *module};
}

// The records of this network namespace under /run/trovix (a test's
// namespace and the machine's keep theirs apart), one file per holder, and
// the lock every change is made under.
class TRecords {
public:
    bool Open() {
        struct stat self {};
        if (::stat("/proc/self/ns/net", &self) != 0)
            return false;
        FPrefix = QByteArray(RecordDirectory) + "/net-" + QByteArray::number(quint64(self.st_ino));
        if (::mkdir(RecordDirectory, 0755) != 0 && errno != EEXIST)
            return false;
        // Root's own folder, never a link someone laid there.
        struct stat folder {};
        if (::lstat(RecordDirectory, &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            folder.st_uid != 0 || (folder.st_mode & 022) != 0)
            return false;
        // The folder itself is the lock: no file of its own to leave behind.
        FLock = ::open(RecordDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return FLock >= 0;
    }
    void Lock() { ::flock(FLock, LOCK_EX); }
    void Unlock() { ::flock(FLock, LOCK_UN); }

    // Writes this holder's record, locked for as long as the process lives.
    bool Write(const THold& hold) {
        const QByteArray path = FPrefix + '-' + QByteArray::number(::getpid()) + ".hold";
        FOwn = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (FOwn < 0 || ::flock(FOwn, LOCK_EX | LOCK_NB) != 0)
            return false;
        FOwnPath = path;
        const QByteArray line = hold.Line();
        return ::write(FOwn, line.constData(), line.size()) == line.size();
    }
    void RemoveOwn() {
        if (FOwn < 0)
            return;
        ::unlink(FOwnPath.constData());
        ::close(FOwn);
        FOwn = -1;
    }

    // What the other live holders of this namespace hold; the records of
    // holders that are gone are removed on the way.
    QList<THold> Live() {
        QList<THold> live;
        DIR* folder = ::opendir(RecordDirectory);
        if (!folder)
            return live;
        const QByteArray name = FPrefix.mid(FPrefix.lastIndexOf('/') + 1) + '-';
        while (const dirent* entry = ::readdir(folder)) {
            const QByteArray file(entry->d_name);
            if (!file.startsWith(name) || !file.endsWith(".hold"))
                continue;
            const QByteArray path = QByteArray(RecordDirectory) + '/' + file;
            if (path == FOwnPath)
                continue;
            const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                ::unlink(path.constData()); // its holder is gone
            } else {
                QByteArray bytes(MaxRecordBytes, '\0');
                const ssize_t size = ::read(fd, bytes.data(), bytes.size());
                if (size > 0 && size < MaxRecordBytes)
                    if (const std::optional<THold> hold = ParseHold(bytes.first(size)))
                        live.append(*hold);
            }
            ::close(fd);
        }
        ::closedir(folder);
        return live;
    }

private:
    QByteArray FPrefix;
    QByteArray FOwnPath;
    int FLock = -1;
    int FOwn = -1;
};

struct TTables {
    QList<TNetlinkLink> Links;
    QMap<int, QList<TNetlinkAddress>> Addresses;
    QList<TNetlinkHostRoute> HostRoutes;
};

std::optional<TTables> ReadTables(TRouteSocket& socket) {
    bool interrupted = false;
    const auto links = socket.Dump(RTM_GETLINK, AF_UNSPEC, interrupted);
    const auto addresses = socket.Dump(RTM_GETADDR, AF_INET, interrupted);
    const auto routes = socket.Dump(RTM_GETROUTE, AF_INET, interrupted);
    if (!links || !addresses || !routes)
        return std::nullopt;
    TTables tables{NetlinkLinksInIndexOrder(*links), NetlinkAddressesByIndex(*addresses), {}};
    for (const QByteArray& message : *routes)
        if (const std::optional<TNetlinkHostRoute> route = ParseNetlinkHostRoute(message))
            tables.HostRoutes.append(*route);
    return tables;
}

TNetlinkAddressChange AddressChange(const TNetlinkLink& link, quint32 address) {
    return {link.Index, IPv4Text(address), TemporaryAddressLabel(link.Name),
            TemporaryAddress::LifetimeSeconds};
}

TNetlinkHostRoute HostRoute(const THold& hold) {
    return {IPv4Text(hold.Module), hold.Index, IPv4Text(hold.Address),
            TemporaryAddress::RouteProtocol};
}

// Removes every address and host route of ours that no live holder holds
// (keep: the live holders', this one's included). Under the records' lock.
void RemoveLeftovers(TRouteSocket& socket, const QList<THold>& keep) {
    const std::optional<TTables> tables = ReadTables(socket);
    if (!tables)
        return;
    for (const TNetlinkHostRoute& route : tables->HostRoutes) {
        if (route.Protocol != TemporaryAddress::RouteProtocol)
            continue;
        const bool held = std::any_of(keep.cbegin(), keep.cend(), [&route](const THold& hold) {
            return hold.Index == route.OutIndex && IPv4Text(hold.Module) == route.Destination;
        });
        if (!held)
            socket.Change(NetlinkHostRouteRequest(RTM_DELROUTE, 0, 0, route));
    }
    for (const TNetlinkLink& link : tables->Links) {
        for (const TNetlinkAddress& address : tables->Addresses.value(link.Index)) {
            const bool held = std::any_of(keep.cbegin(), keep.cend(), [&](const THold& hold) {
                return hold.Index == link.Index && IPv4Text(hold.Address) == address.IP;
            });
            if (!held && IsTemporaryAddress(address.PrefixLength, address.Permanent, address.Label,
                                            link.Name))
                socket.Change(NetlinkAddressRequest(RTM_DELADDR, 0, 0,
                                                    {link.Index, address.IP, address.Label, 0}));
        }
    }
}

// The address for the module: one a live holder has on the connection in the
// module's subnet, else the first free candidate (ARP probes); nullopt when
// none is free, 0 with errorNumber set when the system refused the probes.
std::optional<quint32> ChooseAddress(const TTables& tables, const TNetlinkLink& link,
                                     const TReachRequest& request, const QList<THold>& live,
                                     int& errorNumber) {
    const quint32 mask = PrefixMask(request.PrefixLength);
    for (const THold& hold : live) {
        if (hold.Index == link.Index && (hold.Address & mask) == (request.Module & mask))
            return hold.Address;
    }
    QSet<quint32> taken;
    for (const QList<TNetlinkAddress>& addresses : tables.Addresses)
        for (const TNetlinkAddress& address : addresses)
            if (const std::optional<quint32> value = ParseIPv4Address(address.IP))
                taken.insert(*value);
    for (const THold& hold : live)
        taken.insert(hold.Address);
    const QList<quint32> candidates = TemporaryAddressCandidates(
        request.Module, request.PrefixLength, taken, TemporaryAddress::MaxCandidates);
    for (qsizetype at = 0; at < candidates.size(); at += TemporaryAddress::ProbeBatch) {
        const QList<quint32> batch = candidates.mid(at, TemporaryAddress::ProbeBatch);
        const std::optional<QSet<quint32>> claimed =
            ProbeAddresses(link.Index, link.HardwareAddress, batch, errorNumber);
        if (!claimed)
            return 0;
        for (const quint32 candidate : batch)
            if (!claimed->contains(candidate))
                return candidate;
    }
    return std::nullopt;
}

int Failed(int errorNumber) {
    Print("error " + QByteArray::number(errorNumber) + '\n');
    Say("the system refused the change: %s", QString::fromLocal8Bit(std::strerror(errorNumber)));
    return Exit(TReachOutcome::SystemError);
}

// Adds the address (or renews it: the same request) and the host route.
int Apply(TRouteSocket& socket, const TNetlinkLink& link, const THold& hold) {
    if (const int error = socket.Change(NetlinkAddressRequest(
            RTM_NEWADDR, NLM_F_CREATE | NLM_F_REPLACE, 0, AddressChange(link, hold.Address))))
        return error;
    // Never replaces a route to the module that is not ours; one of ours is
    // another holder's of the same module, or this one's being renewed.
    const int error = socket.Change(
        NetlinkHostRouteRequest(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, 0, HostRoute(hold)));
    return error == EEXIST ? 0 : error;
}

// Removes this holder's route, and its address unless another live holder
// shares it.
void Remove(TRouteSocket& socket, TRecords& records, const TNetlinkLink& link, const THold& hold) {
    records.Lock();
    socket.Change(NetlinkHostRouteRequest(RTM_DELROUTE, 0, 0, HostRoute(hold)));
    const QList<THold> live = records.Live();
    const bool shared = std::any_of(live.cbegin(), live.cend(), [&hold](const THold& other) {
        return other.Index == hold.Index && other.Address == hold.Address;
    });
    if (!shared)
        socket.Change(NetlinkAddressRequest(RTM_DELADDR, 0, 0, AddressChange(link, hold.Address)));
    records.RemoveOwn();
    records.Unlock();
}

// Until standard input ends or says "release", or a stop signal comes:
// renews the lifetime. False when standard input ended before "add" came.
enum class TWait { Add, Release };
TWait Wait(int signals, TRouteSocket* socket, const TNetlinkLink* link, const THold* hold) {
    QByteArray input;
    for (;;) {
        pollfd waiting[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
        const int ready = ::poll(waiting, 2, TemporaryAddress::RenewSeconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (waiting[1].revents & POLLIN))
            return TWait::Release;
        if (ready == 0) {
            if (socket)
                Apply(*socket, *link, *hold);
            continue;
        }
        char bytes[256];
        const ssize_t size = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return TWait::Release;
        input.append(bytes, size);
        // Only whole lines count, and a caller that never sends one is not kept.
        if (input.size() > 4096)
            input = input.right(64);
        while (input.contains('\n')) {
            const qsizetype end = input.indexOf('\n');
            const QByteArray line = input.left(end).trimmed();
            input.remove(0, end + 1);
            if (line == "release")
                return TWait::Release;
            if (line == "add" && !socket)
                return TWait::Add;
        }
    }
}

int Hold(const QString& interfaceName, const QString& module, const QString& prefixLength) {
    TRouteSocket socket;
    TRecords records;
    if (!socket.IsOpen() || !records.Open())
        return Failed(errno != 0 ? errno : EIO);
    std::optional<TTables> tables = ReadTables(socket);
    if (!tables)
        return Failed(EIO);
    std::optional<TNetlinkLink> link;
    for (const TNetlinkLink& candidate : tables->Links)
        if (candidate.Name == interfaceName)
            link = candidate;
    // Ethernet and Wi-Fi are both ARPHRD_ETHER; loopback, tunnels and the rest are not.
    const TReachRequest request =
        CheckReachRequest(interfaceName, module, prefixLength,
                          link ? std::optional<bool>(link->Type == ARPHRD_ETHER) : std::nullopt);
    switch (request.Refusal) {
    case TReachOutcome::Released:
        break;
    case TReachOutcome::NoConnection:
        Say("there is no connection named '%s'", interfaceName);
        return Exit(request.Refusal);
    case TReachOutcome::NotEthernet:
        Say("the connection '%s' is neither Ethernet nor Wi-Fi", interfaceName);
        return Exit(request.Refusal);
    case TReachOutcome::NotPrivate:
        Say("%s is no host address of a private or link-local subnet of that size",
            module + u'/' + prefixLength);
        return Exit(request.Refusal);
    default:
        Say("usage: trovix-address hold CONNECTION MODULE PREFIX");
        return Exit(TReachOutcome::Usage);
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, signal);
    ::sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    // A caller gone mid-line is an end of input, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);

    records.Lock();
    QList<THold> live = records.Live();
    RemoveLeftovers(socket, live);
    tables = ReadTables(socket);
    int errorNumber = 0;
    const std::optional<quint32> address =
        tables ? ChooseAddress(*tables, *link, request, live, errorNumber) : std::nullopt;
    records.Unlock();
    if (address && *address == 0)
        return Failed(errorNumber);
    if (!address) {
        Say("no address of the subnet is free: %s", IPv4Text(request.Module));
        return Exit(TReachOutcome::NoFreeAddress);
    }
    if (!Print("proposed " + IPv4Text(*address).toLatin1() + '\n') ||
        Wait(signals, nullptr, nullptr, nullptr) != TWait::Add)
        return Exit(TReachOutcome::Released);

    const THold hold{link->Index, *address, request.Module};
    const TNetlinkLink& held = *link;
    // The consent may have taken a while: a free address may have been taken since.
    const bool shared = std::any_of(live.cbegin(), live.cend(), [&hold](const THold& other) {
        return other.Address == hold.Address;
    });
    if (!shared) {
        const std::optional<QSet<quint32>> claimed =
            ProbeAddresses(held.Index, held.HardwareAddress, {hold.Address}, errorNumber);
        if (!claimed)
            return Failed(errorNumber);
        if (!claimed->isEmpty()) {
            Say("the address was taken meanwhile: %s", IPv4Text(hold.Address));
            return Exit(TReachOutcome::NoFreeAddress);
        }
    }
    records.Lock();
    // Written before the change: a holder killed halfway leaves a record
    // that the next run finds unlocked.
    const bool written = records.Write(hold);
    const int error = written ? Apply(socket, held, hold) : (errno != 0 ? errno : EIO);
    records.Unlock();
    if (error != 0) {
        Remove(socket, records, held, hold);
        return Failed(error);
    }
    if (Print("reached " + IPv4Text(*address).toLatin1() + ' ' +
              QByteArray::number(TemporaryAddress::LifetimeSeconds) + '\n'))
        Wait(signals, &socket, &held, &hold);
    Remove(socket, records, held, hold);
    return Exit(TReachOutcome::Released);
}

} // namespace

int main(int argc, char* argv[]) {
    // A caller may start us with a standard file closed: the records must
    // never be opened in its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::umask(022);
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc == 5 && command == u"hold")
        return Hold(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                    QString::fromLocal8Bit(argv[4]));
    Say("usage: trovix-address hold CONNECTION MODULE PREFIX");
    return Exit(TReachOutcome::Usage);
}
