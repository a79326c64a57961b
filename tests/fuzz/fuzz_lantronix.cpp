/*
 * Decodes one datagram as a Lantronix reply, merges it into a three-record list and checks the
 * list against the outcome the merge reports: either an existing record was completed or a new one
 * was appended.
 */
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
    // Finds each reply row by equality wherever it stands in the record; the position of the
    // record's own row is checked separately.
    const auto holdsReply = [&reply](const TDevice& record) {
        for (const TProperty& row : reply->ModuleProperties)
            if (!record.ModuleProperties.contains(row))
                return false;
        return true;
    };
    if (merged == TMergeResult::Completed) {
        Require(devices.size() == 3, "a merge adds no record");
        const TDevice& target = peer == first.IP ? devices[0] : devices[1];
        Require(target.Kind == DiscoveryKind::QEL && target.ModuleType == first.ModuleType,
                "a merged record keeps its own identity");
        // A product reply brings the maker with it; a firmware reply has it.
        const qsizetype rows = reply->LantronixParts == LantronixPart::Product ? 4 : 3;
        // With a product reply, its 2 rows, the maker row and the record's own row make 4;
        // otherwise 2 + 1 = 3.
        Require(holdsReply(target) && target.ModuleProperties.size() == rows, "merged entries");
        Require(target.ModuleProperties.last() == first.ModuleProperties.first(),
                "its own rows after the merged entries");
        Require(devices[2] == first, "only the first match changes");
    } else {
        // The new record is expected at the end, making 3 + 1 = 4.
        const TDevice& added = devices.last();
        Require(devices.size() == 4 && added.Kind == DiscoveryKind::Lantronix &&
                    added.ModuleType == reply->ModuleType && holdsReply(added),
                "appended record");
        Require(added.ModuleProperties.contains(
                    TProperty{PropertyId::IP, peer, TValueKind::Text, 0, DiscoveryKind::Lantronix}),
                "its address whatever the reply");
    }
    return 0;
}
