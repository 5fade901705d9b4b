/*
 * Splits "host:port" text into an Address and gives close reasons a readable wording. Parse checks
 * only the shape of the text and the port's range; the host part is passed on as written, without
 * being resolved.
 */
#include <charconv>

#include "net/transport/Transport.h"

namespace net {

std::optional<Address> Address::Parse(const std::string& text) {
    // The last colon separates the port, so a host with colons of its own stays whole: "::1:7000"
    // gives "::1" and 7000.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    // Wider than the 16-bit result, so 70000 is seen as out of range below instead of wrapping to
    // 4464.
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, port);
    // from_chars stops at the first character that is not a digit, so `ptr` must have reached the
    // end: "80x" is refused. Port 0 is refused as well.
    if (ec != std::errc() || ptr != last || port == 0 || port > 65535) return std::nullopt;
    return Address{text.substr(0, colon), static_cast<uint16_t>(port)};
}

const char* CloseReasonText(CloseReason reason) {
    switch (reason) {
        case CloseReason::Closed:
            return "closed by the peer";
        case CloseReason::Refused:
            return "nothing listens there any more";
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enumerators.
        case CloseReason::Lost:
            break;
    }
    return "connection lost";
}

}  // namespace net
