// One fuzz input for the save-file reader: parse it as a whole file, then decode every blob as
// every value type. Shared by the libFuzzer target and the corrupt-input test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace savefuzz {

// Never crashes or hangs on any input; returns the number of entries that parsed.
int ReadSaveFileOnce(const std::uint8_t* data, std::size_t size);

}  // namespace savefuzz
