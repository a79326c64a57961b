#include "fuzz_support.h"
#include "qel_codec.h"

// One datagram as a QEL discovery reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureDataModule();
    const QString peer = QStringLiteral("10.77.0.5");
    const std::optional<TDevice> device =
        DecodeQELReply(InputBytes(data, size), peer, QStringLiteral("10.77.0.1"));
    if (!device)
        return 0;

    Require(size > 4, "short datagram decoded");
    Require(device->Kind == DiscoveryKind::QEL && device->IP == peer, "kind or address");
    // Everything sits in exactly one of the two lists, led by address and maker.
    const TPropertyList& list =
        device->Standalone ? device->DeviceProperties : device->ModuleProperties;
    const TPropertyList& other =
        device->Standalone ? device->ModuleProperties : device->DeviceProperties;
    Require(other.isEmpty(), "entries in both lists");
    Require(list.size() >= 2 && list[0] == TProperty{PropertyId::IP, peer} &&
                list[1] == MakerProperty(PropertyId::Producer),
            "list head");
    RequireValidIds(list);
    return 0;
}
