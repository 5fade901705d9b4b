// Strict UTF-8 checking for every string the protocol reads: text that is not well-formed UTF-8
// (overlong forms, surrogates, code points past U+10FFFF, cut sequences) makes the message malformed,
// so nothing a peer writes can hand other players bytes their text handling chokes on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace net {

bool IsValidUtf8(std::span<const uint8_t> bytes);
inline bool IsValidUtf8(std::string_view text) {
    return IsValidUtf8({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Characters that change how the text around them is shown instead of being shown: C0 and C1
// controls (NUL, CR, LF, ESC, ...), DEL, the direction marks, embeddings, overrides and isolates
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), the line and paragraph separators
// (U+2028, U+2029) and the byte-order mark U+FEFF. A name holding one can break a log line or
// the lobby's list, or show other players a name spelt backwards.
bool IsUnsafeForNames(uint32_t codePoint);
// Whether well-formed UTF-8 `text` holds any of those.
bool HasUnsafeNameText(std::string_view text);
// `text` (well-formed UTF-8) without them.
std::string StripUnsafeNameText(std::string_view text);

// Calls `each(codePoint, offset, length)` for every character of well-formed UTF-8.
template <typename F>
void ForEachCodePoint(std::string_view text, F&& each) {
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i]);
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        length = std::min(length, text.size() - i);
        uint32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        each(c, i, length);
        i += length;
    }
}

}  // namespace net
