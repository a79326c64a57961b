/*
 * Decodes one datagram as a configuration response and, if that succeeds, checks its type, how it
 * matches requests and the result derived from it.
 */
#include "addp_config_codec.h"
#include "fuzz_support.h"

// One datagram as the response to an ADDP configuration request.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input = InputBytes(data, size);
    const std::optional<TADDPResponse> response = DecodeADDPConfigResponse(input);
    if (!response)
        return 0;

    Require(size >= 8 && input.startsWith("DIGI"), "short or foreign datagram decoded");
    Require(response->Type == 4 || response->Type == 6 || response->Type == 8, "response type");
    const TADDPMAC mac{0x00, 0x40, 0x9D, 0x00, 0x01, 0x12};
    // A response's type is its request's plus one, so types 4, 6 and 8 answer requests 3, 5 and 7.
    const std::uint16_t request = std::uint16_t(response->Type - 1);
    // A response without a MAC matches on type alone; one with a MAC must carry exactly this one.
    Require(ADDPResponseAnswers(*response, request, mac) ==
                (!response->MAC || *response->MAC == mac),
            "matching by type and address");
    // Picks a request type that differs from the matching one.
    const std::uint16_t other = request == ADDPMessage::StaticRequest ? ADDPMessage::RebootRequest
                                                                      : ADDPMessage::StaticRequest;
    Require(!ADDPResponseAnswers(*response, other, mac), "another request's response taken");
    const TADDPResult result = ADDPResultOf(*response);
    if (response->ErrorCode && *response->ErrorCode == 1)
        Require(result == TADDPResult::WrongPassword, "authentication failure");
    if (response->Message)
        Require(response->Message->size() <= 255, "message longer than its field");
    return 0;
}
