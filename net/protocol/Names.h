// The one check of a name other players see: a room's name and a player's nickname. The room
// service applies it to what peers send, and the game to what the player types and to what it
// shows, so a name reads the same in the lobby, on a name tag and in the server's log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// The longest room name or nickname the room service takes, in bytes (as `CreateRoom` and `Hello`
// have always allowed).
inline constexpr size_t kMaxNameBytes = 64;

enum class NameFault { None, Empty, TooLong, Unsafe };

// What is wrong with `name` (well-formed UTF-8) as a name shown to others: nothing, empty, longer
// than `maxBytes`, or holding characters that change how the text around them is shown
// (IsUnsafeForNames). Blank characters alone count as empty.
NameFault CheckName(std::string_view name, size_t maxBytes = kMaxNameBytes);
// "is empty", "is too long", "holds control or direction characters".
const char* NameFaultText(NameFault fault);

// A name as others see it: the unsafe characters taken out, blanks at either end dropped and a
// run of blanks inside made one space. Blank: the space, the no-break space and the other
// Unicode spaces, which would otherwise make a name look empty or pad it out.
std::string TidyName(std::string_view text);
// Characters (code points) in well-formed UTF-8.
size_t CountCharacters(std::string_view text);
// The first `characters` characters of `text` (whole ones), at most `maxBytes` bytes.
std::string CutName(std::string_view text, size_t characters, size_t maxBytes = kMaxNameBytes);

}  // namespace net
