/*
 * Gives the PC a temporary /32 address and a host route to the module, through the IP Helper calls
 * in this process. Start clears leftovers, collects candidate addresses and proposes the first;
 * Add puts the next one on the interface and starts the Dad timer. That timer waits for Windows to
 * settle the address, goes back to Add on a duplicate, and otherwise creates the route and starts
 * Renew, which keeps extending both lifetimes. Add relies on the Luid, Module and Candidates that
 * Start fills in, so Start comes first. Release and the destructor both undo route and address.
 */
#include "reach.h"

#include "address_spec.h"
#include "user_rights.h"

#include <QTimer>

// winsock2 must come before iphlpapi (and windows.h).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <utility>

namespace {

// Windows runs its own duplicate address detection on a new address (its
// DadState says the outcome): this long at most, looked at this often.
constexpr int DadWaitMs = 3000;
// With these values the timer looks at most 30 times: the 30th tick brings DadWaitedMs to 3000.
constexpr int DadPollMs = 100;

SOCKADDR_INET IPv4Socket(quint32 address) {
    SOCKADDR_INET socket{};
    socket.Ipv4.sin_family = AF_INET;
    socket.Ipv4.sin_addr.s_addr = htonl(address);
    return socket;
}

// What marks our addresses: a manual host address that Windows never picks
// as a source by itself, with a lifetime (no one sets one by hand).
bool IsOurs(const MIB_UNICASTIPADDRESS_ROW& row) {
    // All of these must hold together, since Start deletes every row that matches. 0xFFFFFFFF is
    // the lifetime of an address that never expires.
    return row.Address.si_family == AF_INET && row.OnLinkPrefixLength == 32 &&
           row.PrefixOrigin == IpPrefixOriginManual && row.SkipAsSource &&
           row.ValidLifetime != 0xFFFFFFFF;
}

} // namespace

struct TReach::TPlatform {
    NET_LUID Luid{};
    quint32 Module = 0;
    // Addresses not tried yet. Add takes from the front, so the one Start proposes is the one the
    // next Add uses.
    QList<quint32> Candidates;
    MIB_UNICASTIPADDRESS_ROW Address{};
    MIB_IPFORWARD_ROW2 Route{};
    bool AddressAdded = false;
    bool RouteAdded = false;
    int DadWaitedMs = 0;
    QTimer Dad;
    QTimer Renew;

    // Clearing the flag makes a second call do nothing, so the destructor can follow Release.
    void RemoveRoute() {
        if (RouteAdded)
            DeleteIpForwardEntry2(&Route);
        RouteAdded = false;
    }
    void RemoveAddress() {
        if (AddressAdded)
            DeleteUnicastIpAddressEntry(&Address);
        AddressAdded = false;
    }
};

QString TReach::HelperPath() {
    return {};
}

TReach::TReach(TReachTarget target, QObject* parent)
    : QObject(parent), FTarget(std::move(target)), F(std::make_unique<TPlatform>()) {
    F->Dad.setInterval(DadPollMs);
    F->Renew.setInterval(TemporaryAddress::RenewSeconds * 1000);
    connect(&F->Renew, &QTimer::timeout, this, [this] {
        // The stored rows are written back with a full lifetime. If the process dies, the renewals
        // stop and Windows lets both entries expire.
        F->Address.ValidLifetime = F->Address.PreferredLifetime = TemporaryAddress::LifetimeSeconds;
        SetUnicastIpAddressEntry(&F->Address);
        F->Route.ValidLifetime = F->Route.PreferredLifetime = TemporaryAddress::LifetimeSeconds;
        SetIpForwardEntry2(&F->Route);
    });
    connect(&F->Dad, &QTimer::timeout, this, [this] {
        F->DadWaitedMs += DadPollMs;
        // A copy serves as the key and receives the current state, so F->Address keeps the values
        // it was created with.
        MIB_UNICASTIPADDRESS_ROW row = F->Address;
        if (GetUnicastIpAddressEntry(&row) != NO_ERROR) {
            F->Dad.stop();
            F->AddressAdded = false;
            OnFailed(TReachFailure::Broken);
            return;
        }
        // The address must be removed before Add, which overwrites F->Address and with it the key
        // needed for the removal.
        if (row.DadState == IpDadStateDuplicate) {
            F->Dad.stop();
            F->RemoveAddress();
            Add(); // the next candidate
            return;
        }
        // Goes on once the address is preferred or the time is up, so one still undecided after
        // 3000 ms gets its route too.
        if (row.DadState != IpDadStatePreferred && F->DadWaitedMs < DadWaitMs)
            return;
        F->Dad.stop();
        InitializeIpForwardEntry(&F->Route);
        F->Route.InterfaceLuid = F->Luid;
        F->Route.DestinationPrefix.Prefix = IPv4Socket(F->Module);
        F->Route.DestinationPrefix.PrefixLength = 32;
        F->Route.NextHop = IPv4Socket(0); // on the link
        F->Route.Protocol = RouteProtocolNetMgmt;
        F->Route.ValidLifetime = F->Route.PreferredLifetime = TemporaryAddress::LifetimeSeconds;
        if (const DWORD error = CreateIpForwardEntry2(&F->Route); error != NO_ERROR) {
            // Without the route the address is of no use, so it goes before the failure is
            // reported.
            F->RemoveAddress();
            OnFailed(TReachFailure::SystemError, SystemError(int(error)));
            return;
        }
        F->RouteAdded = true;
        F->Renew.start();
        OnReached();
    });
}

TReach::~TReach() {
    blockSignals(true);
    F->RemoveRoute();
    F->RemoveAddress();
}

void TReach::Start() {
    // Queued, so that each outcome, even an immediate failure, reaches the caller after Start has
    // returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!UserMaySearch()) {
                OnFailed(TReachFailure::NotPermitted);
                return;
            }
            const std::optional<quint32> module = ParseIPv4Address(FTarget.Module);
            if (ConvertInterfaceIndexToLuid(FTarget.InterfaceIndex, &F->Luid) != NO_ERROR) {
                OnFailed(TReachFailure::NoConnection);
                return;
            }
            if (!module || !InPrivateRange(*module, FTarget.PrefixLength)) {
                OnFailed(TReachFailure::NotPrivate);
                return;
            }
            F->Module = *module;
            // The PC's own addresses are taken; ours that a killed run left go now.
            QSet<quint32> taken;
            MIB_UNICASTIPADDRESS_TABLE* table = nullptr;
            if (GetUnicastIpAddressTable(AF_INET, &table) == NO_ERROR) {
                for (ULONG i = 0; i < table->NumEntries; ++i) {
                    MIB_UNICASTIPADDRESS_ROW& row = table->Table[i];
                    // The table covers all interfaces. A leftover is not put into taken, so its
                    // address can be a candidate again.
                    if (IsOurs(row))
                        DeleteUnicastIpAddressEntry(&row);
                    else
                        taken.insert(ntohl(row.Address.Ipv4.sin_addr.s_addr));
                }
                FreeMibTable(table);
            }
            F->Candidates = TemporaryAddressCandidates(*module, FTarget.PrefixLength, taken,
                                                       TemporaryAddress::MaxCandidates);
            if (F->Candidates.isEmpty()) {
                OnFailed(TReachFailure::NoFreeAddress);
                return;
            }
            OnProposed(IPv4Text(F->Candidates.first()));
        },
        Qt::QueuedConnection);
}

void TReach::Add() {
    if (F->Candidates.isEmpty()) {
        OnFailed(TReachFailure::NoFreeAddress);
        return;
    }
    const quint32 address = F->Candidates.takeFirst();
    // Changes with each candidate, so after a duplicate it names the new address.
    FAddress = IPv4Text(address);
    InitializeUnicastIpAddressEntry(&F->Address);
    F->Address.InterfaceLuid = F->Luid;
    F->Address.Address = IPv4Socket(address);
    F->Address.OnLinkPrefixLength = 32;
    F->Address.PrefixOrigin = IpPrefixOriginManual;
    F->Address.SuffixOrigin = IpSuffixOriginManual;
    F->Address.SkipAsSource = TRUE;
    F->Address.ValidLifetime = F->Address.PreferredLifetime = TemporaryAddress::LifetimeSeconds;
    if (const DWORD error = CreateUnicastIpAddressEntry(&F->Address); error != NO_ERROR) {
        OnFailed(TReachFailure::SystemError, SystemError(int(error)));
        return;
    }
    F->AddressAdded = true;
    F->DadWaitedMs = 0;
    F->Dad.start();
}

void TReach::Release() {
    // The timers stop first, so that no later tick renews or reports what is being removed.
    F->Dad.stop();
    F->Renew.stop();
    F->RemoveRoute();
    F->RemoveAddress();
    QMetaObject::invokeMethod(this, &TReach::OnEnded, Qt::QueuedConnection);
}
