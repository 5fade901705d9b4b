// What becomes of a damaged save file: before anything is written over it, the file as it was read
// is set aside beside the save as "<name>.bad-<UTC date>-<time>" (company.dat.bad-20250131-142501),
// and only the newest few copies are kept, so a player (or a tool) can still get the data back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/saving/ByteCodec.h"

namespace Kelvane::Saving {

// How many set-aside copies of one save are kept; older ones are removed.
inline constexpr std::size_t kKeptDamagedCopies = 5;

// Reads a whole file into `out`; a failure names the file and the reason.
Result ReadWholeFile(const std::string& path, Bytes& out);

// Writes `bytes` to "<path>.bad-<UTC date>-<time>" (with "-2", "-3"... when that name is taken),
// atomically, then removes all but the newest kKeptDamagedCopies copies. `copyPath` gets the new
// copy's path.
Result SetAsideDamagedSave(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& copyPath);

// The set-aside copies of the save at `path`, oldest first.
std::vector<std::string> DamagedSaveCopies(const std::string& path);

}  // namespace Kelvane::Saving
