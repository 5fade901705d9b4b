// Strict UTF-8 checking for every string the protocol reads: text that is not well-formed UTF-8
// (overlong forms, surrogates, code points past U+10FFFF, cut sequences) makes the message malformed,
// so nothing a peer writes can hand other players bytes their text handling chokes on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace net {

bool IsValidUtf8(std::span<const uint8_t> bytes);
inline bool IsValidUtf8(std::string_view text) {
    return IsValidUtf8({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace net
