// The save file's bytes: entries back to back (7-bit-length key, signed 32-bit blob length,
// blob) with no header. Kept free of file and engine calls so the fuzzer can drive the reader.
#pragma once

#include <cstdint>
#include <span>

#include "game/saving/SaveTable.h"

namespace Kelvane::Saving {

// Parses a whole file. A blob cut short by the end of the data is taken with the bytes that
// remain; a cut key or blob length, a negative blob length or a duplicate key fails the whole
// read, and `out` is left untouched.
Result ParseSaveFile(std::span<const std::uint8_t> bytes, SaveTable& out);

// The file's bytes for a table, entries in table order.
Bytes EncodeSaveFile(const SaveTable& table);

}  // namespace Kelvane::Saving
