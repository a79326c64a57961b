#include "fuzz_support.h"
#include "lantronix_codec.h"

// One datagram as a Lantronix reply, folded into a small device list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureDataModule();
    // The input's length picks the sender, so merges and appends both happen.
    const QString peers[] = {QStringLiteral("10.77.0.5"), QStringLiteral("10.77.0.6"),
                             QStringLiteral("10.77.0.50")};
    const QString& peer = peers[size % 3];
    const std::optional<TDevice> reply =
        DecodeLantronixReply(InputBytes(data, size), peer, QStringLiteral("10.77.0.1"));
    if (!reply)
        return 0;

    Require(size >= 30, "short reply decoded");
    Require(reply->Kind == DiscoveryKind::Lantronix && reply->IP == peer, "kind or address");
    Require(reply->ModuleProperties.size() == 2, "a reply carries two entries");
    RequireValidIds(reply->ModuleProperties);

    TDevice first;
    first.IP = QStringLiteral("10.77.0.5");
    first.LocalIP = QStringLiteral("10.77.0.1");
    first.Kind = DiscoveryKind::QEL;
    first.ModuleType = QStringLiteral("QM");
    first.ModuleProperties = {{PropertyId::IP, first.IP}};
    TDevice second = first;
    second.IP = QStringLiteral("10.77.0.6");
    TDeviceList devices{first, second, first};

    const TMergeResult merged = MergeLantronixReply(devices, *reply);
    Require(merged != TMergeResult::Repeated, "a first reply is never a repeat");
    if (merged == TMergeResult::Completed) {
        Require(devices.size() == 3, "a merge adds no record");
        const TDevice& target = peer == first.IP ? devices[0] : devices[1];
        Require(target.ModuleProperties.size() == 3 && target.Kind == DiscoveryKind::QEL,
                "merged record");
        Require(target.ModuleProperties.first(2) == reply->ModuleProperties,
                "merged entries in front");
        Require(devices[2] == first, "only the first match changes");
    } else {
        Require(devices.size() == 4 && devices.last() == *reply, "appended record");
    }
    return 0;
}
