/*
 * Feeds one datagram to the ADDP reply decoder with a fixed sender and local address, and aborts
 * if a decoded record breaks the rules asserted here; a refused datagram simply ends the run.
 */
#include "addp_codec.h"
#include "fuzz_support.h"

// One datagram as a Digi ADDP reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureDataModule();
    const QString peer = QStringLiteral("10.77.0.5");
    const std::optional<TDevice> device =
        DecodeADDPReply(InputBytes(data, size), peer, QStringLiteral("10.77.0.1"));
    if (!device)
        return 0;

    Require(size > 4, "short datagram decoded");
    Require(device->Kind == DiscoveryKind::Digi && device->IP == peer, "kind or address");
    // The emptiness test comes first so that index 0 is read only when a row exists.
    Require(!device->ModuleProperties.isEmpty() &&
                device->ModuleProperties[0] ==
                    TProperty{PropertyId::Producer, QStringLiteral("DIGI")},
            "list head");
    Require(device->DeviceProperties.isEmpty(), "device entries from a module reply");
    RequireValidIds(device->ModuleProperties);
    return 0;
}
