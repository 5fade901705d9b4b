// The save file's bytes: entries back to back (7-bit-length key, signed 32-bit blob length,
// blob) with no header. Kept free of file and engine calls so the fuzzer can drive the reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/saving/SaveTable.h"

namespace Kelvane::Saving {

// Parses a whole file. A cut key or blob length, a negative blob length, a blob length running
// past the end of the data or a duplicate key fails the whole read, and `out` is left untouched.
Result ParseSaveFile(std::span<const std::uint8_t> bytes, SaveTable& out);

// Reads what can be trusted of a damaged file (the save manager's load): the entries before a cut
// key, a cut, negative or too long blob length, and the first entry of a duplicated key with every
// entry after it. One line per fault goes to `problems`; a clean file adds none.
SaveTable SalvageSaveFile(std::span<const std::uint8_t> bytes, std::vector<std::string>& problems);

// A key as it may be shown in a log line: printable ASCII as it stands, every other byte (control
// characters, quotes, backslashes, anything outside ASCII) as \xNN, so a damaged file cannot
// write line breaks or direction overrides into the log.
std::string EscapedKey(std::string_view key);

// The file's bytes for a table, entries in table order.
Bytes EncodeSaveFile(const SaveTable& table);

}  // namespace Kelvane::Saving
