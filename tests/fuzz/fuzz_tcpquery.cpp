#include "controller_query_codec.h"
#include "fuzz_support.h"

// The bytes a module sends on the query connection: the handshake reply, then
// the identification reply. As on the connection, a read takes exactly the
// length the handshake announces or fails; a failed read decodes nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureDataModule();
    const QByteArrayView input = InputBytes(data, size);

    // Each decoder also sees the whole input, whatever its length.
    (void)DecodeHandshakeReply(input);
    (void)DecodeIdentificationReply(input);

    if (input.size() < HandshakeReplyLength)
        return 0;
    const std::optional<int> length = DecodeHandshakeReply(input.first(HandshakeReplyLength));
    if (!length)
        return 0;
    Require(*length == ShortIdentificationLength || *length == LongIdentificationLength,
            "announced length");
    const QByteArrayView rest = input.sliced(HandshakeReplyLength);
    if (rest.size() < *length)
        return 0;
    const std::optional<TIdentification> identification =
        DecodeIdentificationReply(rest.first(*length));
    Require(identification.has_value(), "complete reply refused");
    Require(identification->DeviceType.size() <= 4, "type code longer than its field");
    Require(identification->Rows.size() == 3 || identification->Rows.size() == 5, "row count");
    RequireValidIds(identification->Rows);

    TDevice device;
    device.NoAnswer = 1;
    device.DeviceProperties = {{PropertyId::Name, QStringLiteral("earlier")}};
    ApplyIdentification(device, *identification);
    Require(device.NoAnswer == 0 && device.DeviceType == identification->DeviceType, "applied");
    const TPropertyList& target =
        identification->OnModule ? device.ModuleProperties : device.DeviceProperties;
    Require(target.size() >= identification->Rows.size() &&
                target.last(identification->Rows.size()) == identification->Rows,
            "rows appended at the end");
    return 0;
}
