// The simulator's Digi modules taking ADDP configuration: new network settings
// in their replies, and a reboot that silences them and moves them to their
// new address for real, so that the PC finds them there.

#include "device_simulator.h"
#include "sim_addp_config.h"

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

// The line is passed as an argument and not as the format, so a percent sign in it prints as it
// is.
void Log(const QString& line) {
    std::fprintf(stderr, "trovix-devsim: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

// Expects network byte order. The buffer holds the longest dotted form, 15 characters and the
// terminator, and starts zeroed, so a failed conversion gives an empty string.
QString Text(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

QString Text(const TIPv4Bytes& bytes) {
    return u"%1.%2.%3.%4"_s.arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

int PrefixLength(const TIPv4Bytes& mask) {
    int ones = 0;
    for (const std::uint8_t byte : mask)
        ones += __builtin_popcount(byte);
    return ones;
}

} // namespace

// The device must have an ADDP configuration, which is dereferenced unchecked and changed in
// place. The request is applied first, then described for the log, and only then may its response
// be withheld.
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
        // A refused request, such as one with a wrong password, is still answered with its error
        // code but restarts nothing.
        if (error == SimADDPSuccess)
            Reboot(device);
        break;
    }
    // Only the response is withheld: by now the settings are applied and a reboot is scheduled.
    // With a count of 2, the first two requests for this MAC get no response and the third does.
    if (addp.UnansweredRequests > 0) {
        --addp.UnansweredRequests;
        Log(FConfig.Devices[device].IP + u' ' + what + u", left unanswered"_s);
        what.clear();
        return {};
    }
    return EncodeSimADDPResponse(parsed->Type, addp.MAC, error);
}

void TDeviceSimulator::Reboot(int device) {
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    state.Rebooting = true;
    // With this as context, the timer's call is dropped if the simulator is destroyed first. The
    // settings are read when it fires, so they are the ones in force at the end of the silence.
    QTimer::singleShot(FConfig.Devices[device].ADDP->RebootMs, this, [this, device] {
        TDeviceState& rebooted = FStates[static_cast<std::size_t>(device)];
        const TADDPConfig& addp = *FConfig.Devices[device].ADDP;
        rebooted.Rebooting = false;
        in_addr address{};
        // Both sides hold the address in network byte order, so the bytes are copied without
        // swapping.
        std::memcpy(&address, addp.IP.data(), sizeof address);
        const int prefix = PrefixLength(addp.Mask);
        QString error;
        if (address.s_addr == rebooted.Address.s_addr && prefix == rebooted.PrefixLength) {
            Log(FConfig.Devices[device].IP + u" restarted"_s);
        } else if (const QString from = FConfig.Devices[device].IP;
                   MoveDevice(device, address, prefix, error)) {
            // MoveDevice has overwritten the configured IP by now, so the old one comes from the
            // copy taken before the call.
            Log(from + u" restarted at "_s + FConfig.Devices[device].IP);
        } else {
            Log(from + u" restarted, but could not take its new address: "_s + error);
        }
    });
}

bool TDeviceSimulator::MoveDevice(int device, in_addr to, int prefixLength, QString& error) {
    TDeviceState& state = FStates[static_cast<std::size_t>(device)];
    // The new address must be on the interface before sockets can bind to it. A failure here
    // leaves the old sockets and the recorded address untouched.
    if (!ChangeInterfaceAddress(RTM_NEWADDR, to, prefixLength, state.IfIndex, error))
        return false;
    const auto closeSocket = [this](int& fd) {
        if (fd < 0)
            return;
        for (QSocketNotifier* notifier :
             findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
            // The notifier goes before its descriptor is closed, since the next socket opened may
            // get the same number.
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
    // closeSocket has deleted this notifier, so the pointer would dangle.
    state.ListenNotifier = nullptr;

    // Kept for the removal at the end, as the state is overwritten next.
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
    // Removed last, once the new sockets are open and no device state holds the old address.
    return ChangeInterfaceAddress(RTM_DELADDR, from, fromPrefix, state.IfIndex, error);
}
