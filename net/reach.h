#pragma once

#include "connections.h"
#include "device_record.h"
#include "system_error.h"
#include "temporary_address.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Reaching one module outside the subnets of its connection through a
// temporary address of the PC in the module's subnet (temporary_address.h):
// the same interface on both platforms. On Linux the window runs as the user,
// so the privileged helper trovix-address does the changes, started through
// pkexec (polkit asks for the right: the action
// example.qel_technology.trovix.address), or directly when this process is
// root. On Windows the window already runs elevated and makes the changes
// itself (CreateUnicastIpAddressEntry with a lifetime, CreateIpForwardEntry2).

// The module and the connection it answered through.
struct TReachTarget {
    QString ConnectionName;           // as the window names it (alias or name)
    QString InterfaceName;            // the system's name (Linux: "enp3s0")
    std::uint32_t InterfaceIndex = 0; // the system's index (Windows)
    QString LocalIP;                  // the connection's address (TNIC::IP)
    QString Module;                   // the module's address
    int PrefixLength = 24;            // of the module's subnet
};

// The target for a module on its connection: the prefix length of the mask
// its reply gave, else 24.
TReachTarget ReachTargetFor(const TDevice& device, const TNIC& nic);

// Why a module could not be reached; nothing of the PC changed.
enum class TReachFailure : std::uint8_t {
    NotPermitted,  // the right was not granted (no polkit agent, a refused
                   // password, pkexec missing, not an administrator)
    HelperMissing, // the helper program is not installed
    NoConnection,  // the connection is gone, or no Ethernet or Wi-Fi one
    NotPrivate,    // the module's address is no private or link-local host address
    NoFreeAddress, // every address tried is taken (answered the probe, or the PC's)
    SystemError,   // the system refused a change (Reason)
    Broken,        // the helper ended without saying why
};

// One temporary address held for one module, from the request until it is
// released: Start chooses a free address (after the system's authorisation
// where one is needed) and Proposed says which; Add puts it in place (Reached),
// and it stays, renewed, until Release or the object's end. Anything the
// process leaves behind when it is killed expires with the address's lifetime
// and is removed by the next reach.
//
// Contract: one thread (the GUI thread, or the scanner's main thread), whose
// event loop runs while it works; nothing blocks but the destructor, which
// waits a short while for the address to go. Each signal comes once at most,
// in the order Proposed, Reached, Ended; Failed instead of Proposed or
// Reached, never after Reached.
class TReach : public QObject {
    Q_OBJECT
public:
    // The helper's path (Linux): TROVIX_ADDRESS_HELPER from the environment
    // (tests, a build tree), else where the package installs it.
    static QString HelperPath();

    explicit TReach(TReachTarget target, QObject* parent = nullptr);
    ~TReach() override;

    const TReachTarget& Target() const { return FTarget; }
    // The address proposed, then held; empty before.
    const QString& Address() const { return FAddress; }
    // The address is in place.
    bool Held() const { return FHeld; }

    void Start();
    void Add();
    // Removes the address (or drops the proposal); Ended follows, at once when
    // nothing was held.
    void Release();

Q_SIGNALS:
    void Proposed(const QString& address);
    void Reached(const QString& address);
    void Failed(TReachFailure failure, const TSystemError& reason);
    void Ended();

private:
    struct TPlatform;
    void OnProposed(const QString& address);
    void OnReached();
    void OnFailed(TReachFailure failure, const TSystemError& reason = {});
    void OnEnded();

    TReachTarget FTarget;
    QString FAddress;
    bool FHeld = false;
    bool FOver = false; // Failed or Ended said
    std::unique_ptr<TPlatform> F;
};
