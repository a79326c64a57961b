/*
 * Describes each discovery protocol as constant data, from port and requests to decoder and merge
 * function, so that TEngine can give every entry a worker and TDiscoveryRun can find the entry
 * again by the kind sent with the records.
 */
#include "uTDiscoveryProtocol.h"

#include "uADDPCodec.h"
#include "uLantronixCodec.h"
#include "uQELCodec.h"

namespace {

// Must stay above the entries that read it, since these constants are initialised in file order.
const QString Everyone = QStringLiteral("255.255.255.255");

// True counts the record as complete, which restarts the quiet period while TDiscoveryRun listens;
// a repeated reply is appended as a second record.
bool AppendReply(TDeviceList& devices, TDevice&& reply) {
    devices.append(std::move(reply));
    return true;
}

// A module answers the two Lantronix requests separately: the first reply only
// creates its record, the second completes it.
bool MergeLantronix(TDeviceList& devices, TDevice&& reply) {
    return MergeLantronixReply(devices, reply);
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
    // TDiscoveryRun drops the whole batch on null.
    return nullptr;
}
