/*
 * Checks, tidies and shortens UTF-8 names one code point at a time. CheckName only reports a
 * fault, while TidyName and CutName build new strings. CheckName and TidyName share IsBlank, so a
 * name refused as blank also tidies to an empty string.
 */
#include "net/protocol/Names.h"

#include <cstdint>

#include "net/protocol/Utf8.h"

namespace net {

namespace {
bool IsBlank(uint32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}
}  // namespace

NameFault CheckName(std::string_view name, size_t maxBytes) {
    if (name.size() > maxBytes) return NameFault::TooLong;
    if (HasUnsafeNameText(name)) return NameFault::Unsafe;
    // Starts true so that a name with no characters at all is reported as Empty too.
    bool blank = true;
    ForEachCodePoint(name, [&](uint32_t c, size_t, size_t) { blank = blank && IsBlank(c); });
    return blank ? NameFault::Empty : NameFault::None;
}

const char* NameFaultText(NameFault fault) {
    switch (fault) {
        case NameFault::None:
            return "is fine";
        case NameFault::Empty:
            return "is empty";
        case NameFault::TooLong:
            return "is too long";
        case NameFault::Unsafe:
            return "holds control or direction characters";
    }
    return "is not a name";
}

std::string TidyName(std::string_view text) {
    std::string tidy;
    tidy.reserve(text.size());
    bool gap = false;  // blanks seen since the last kept character
    ForEachCodePoint(text, [&](uint32_t c, size_t at, size_t length) {
        if (IsUnsafeForNames(c)) return;
        if (IsBlank(c)) {
            gap = true;
            return;
        }
        // The space waits for the next kept character, so trailing blanks are never written, and
        // blanks on both sides of a dropped unsafe character still make one space.
        if (gap && !tidy.empty()) tidy += ' ';
        gap = false;
        tidy.append(text.substr(at, length));
    });
    return tidy;
}

size_t CountCharacters(std::string_view text) {
    size_t count = 0;
    ForEachCodePoint(text, [&](uint32_t, size_t, size_t) { ++count; });
    return count;
}

std::string CutName(std::string_view text, size_t characters, size_t maxBytes) {
    size_t end = 0, taken = 0;
    ForEachCodePoint(text, [&](uint32_t, size_t at, size_t length) {
        if (taken < characters && at == end && at + length <= maxBytes) {
            end = at + length;
            ++taken;
        }
    });
    std::string cut(text.substr(0, end));
    // The cut can end just after a space: "ab cd" cut to 3 characters gives "ab ", returned as
    // "ab".
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut;
}

}  // namespace net
