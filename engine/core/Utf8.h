// The check every text that reaches the player's files passes first: well-formed UTF-8 only.
// The preferences file is JSON, which cannot hold other bytes, so text is refused where it comes
// in (command-line flags, the preferences store) instead of failing when the file is written.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

// True for well-formed UTF-8: no stray continuation bytes, no cut sequences, no overlong forms,
// no surrogates and nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The offset of the first byte that is not part of a well-formed sequence, or npos.
std::size_t FirstInvalidUtf8(std::string_view text);

}  // namespace engine
