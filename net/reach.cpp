/*
 * Builds the target of a reach from a module's record and its connection, and turns reported
 * events into the signals of TReach. FOver silences everything after the closing signal, FHeld
 * lets Reached out once and decides how a failure is told, and Reached repeats the address stored
 * by OnProposed.
 */
#include "reach.h"

#include "address_spec.h"
#include "network_settings.h"

TReachTarget ReachTargetFor(const TDevice& device, const TNIC& nic) {
    TReachTarget target;
    target.ConnectionName = nic.ConnectionName;
    target.InterfaceName = nic.InterfaceName;
    target.InterfaceIndex = nic.InterfaceIndex;
    target.LocalIP = nic.IP;
    target.Module = device.IP;
    for (const TProperty& property : device.ModuleProperties) {
        if (property.Id != PropertyId::Mask)
            continue;
        // A mask that is none, or of a subnet without room, says nothing.
        const std::optional<quint32> mask = ParseIPv4Address(property.Text);
        const std::optional<int> length = mask ? PrefixOf(*mask) : std::nullopt;
        if (length && *length >= 8 && *length <= 30)
            target.PrefixLength = *length;
        break;
    }
    return target;
}

void TReach::OnProposed(const QString& address) {
    if (FOver)
        return;
    FAddress = address;
    Q_EMIT Proposed(address);
}

void TReach::OnReached() {
    if (FOver || FHeld)
        return;
    FHeld = true;
    Q_EMIT Reached(FAddress);
}

void TReach::OnFailed(TReachFailure failure, const TSystemError& reason) {
    if (FOver)
        return;
    // Set before the signal goes out, so a slot that leads back here cannot cause a second closing
    // signal.
    FOver = true;
    if (FHeld) {
        // What was in place went with the helper.
        FHeld = false;
        Q_EMIT Ended();
        return;
    }
    Q_EMIT Failed(failure, reason);
}

void TReach::OnEnded() {
    if (FOver)
        return;
    FOver = true;
    FHeld = false;
    Q_EMIT Ended();
}
