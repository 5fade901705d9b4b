/*
 * Validates UTF-8 and finds or removes characters unfit for names. The name functions walk text
 * with ForEachCodePoint, which decodes without validating, so their input must already be
 * well-formed, as IsValidUtf8 checks.
 */
#include "net/protocol/Utf8.h"

#include <algorithm>

namespace net {

bool IsValidUtf8(std::span<const uint8_t> bytes) {
    size_t i = 0, n = bytes.size();
    while (i < n) {
        uint8_t b = bytes[i];
        if (b < 0x80) {  // the names and keys of the game are ASCII: the common case stays one compare
            ++i;
            continue;
        }
        size_t length;
        uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;   // overlong
            if (b == 0xED) high = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;   // overlong
            if (b == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return false;  // continuation byte first, C0/C1 overlongs, F5..FF
        }
        // Comes before any look at later bytes, so a cut sequence is refused without reading past
        // the end.
        if (n - i < length) return false;
        // Only the second byte has a narrowed range: E0 80 80 fails here, as 0x80 is below 0xA0.
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

bool IsUnsafeForNames(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool HasUnsafeNameText(std::string_view text) {
    bool unsafe = false;
    // The walk cannot stop early, so a hit is carried through the rest.
    ForEachCodePoint(text, [&](uint32_t c, size_t, size_t) { unsafe = unsafe || IsUnsafeForNames(c); });
    return unsafe;
}

std::string StripUnsafeNameText(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    ForEachCodePoint(text, [&](uint32_t c, size_t at, size_t length) {
        // Copies whole characters as their original bytes, so the result stays well-formed.
        if (!IsUnsafeForNames(c)) kept.append(text.substr(at, length));
    });
    return kept;
}

}  // namespace net
