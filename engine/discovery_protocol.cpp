#include "discovery_protocol.h"

#include "addp_codec.h"
#include "lantronix_codec.h"
#include "qel_codec.h"

namespace {

const QString Everyone = QStringLiteral("255.255.255.255");

// One reply is one module. The requests go out more than once, so the same
// module answers more than once: a reply from an address, protocol and
// hardware address already listed adds nothing. Modules that share an address
// (factory-fresh ones) keep a record each, told apart by their MAC. A module
// that also answers the Lantronix requests is one record whichever protocol's
// reply came first: the Lantronix replies fold into its record, and its reply
// into theirs.
TMergeResult AppendReply(TDeviceList& devices, TDevice&& reply, bool mayAdd) {
    const QString mac = DeviceMAC(reply);
    for (const qsizetype index : devices.IndicesAt(reply.LocalIP, reply.IP)) {
        const TDevice& listed = devices[index];
        if (listed.Kind == reply.Kind && DeviceMAC(listed) == mac)
            return TMergeResult::Repeated;
    }
    if (TDevice* lantronix = LantronixRecordFor(devices, reply)) {
        FoldIntoLantronixRecord(*lantronix, reply);
        return TMergeResult::Completed;
    }
    if (!mayAdd)
        return TMergeResult::Refused;
    devices.append(std::move(reply));
    return TMergeResult::Added;
}

// A module answers the two Lantronix requests separately: the first reply
// creates its record, the second completes it.
TMergeResult MergeLantronix(TDeviceList& devices, TDevice&& reply, bool mayAdd) {
    return MergeLantronixReply(devices, reply, mayAdd);
}

const TDiscoveryProtocol Digi{
    DiscoveryKind::Digi, ADDPPort,    QString::fromLatin1(ADDPGroup), true, {ADDPRequest()},
    &DecodeADDPReply,    &AppendReply};
const TDiscoveryProtocol QEL{DiscoveryKind::QEL, QELPort,         Everyone,    false,
                             {QELRequest()},     &DecodeQELReply, &AppendReply};
const TDiscoveryProtocol Lantronix{
    DiscoveryKind::Lantronix,
    LantronixPort,
    Everyone,
    false,
    {LantronixRequest(LantronixFirmwareQuery), LantronixRequest(LantronixProductQuery)},
    &DecodeLantronixReply,
    &MergeLantronix};

} // namespace

const std::array<const TDiscoveryProtocol*, 3>& DiscoveryProtocols() {
    static const std::array<const TDiscoveryProtocol*, 3> protocols{&Digi, &QEL, &Lantronix};
    return protocols;
}

const TDiscoveryProtocol* ProtocolOf(std::uint8_t kind) {
    for (const TDiscoveryProtocol* protocol : DiscoveryProtocols()) {
        if (protocol->Kind == kind)
            return protocol;
    }
    return nullptr;
}
