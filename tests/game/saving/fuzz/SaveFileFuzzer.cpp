// libFuzzer entry for the save-file reader: any corrupt or truncated file must be refused or
// read, never crash or hang the game.
#include <cstddef>
#include <cstdint>

#include "fuzz/SaveFileFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    savefuzz::ReadSaveFileOnce(data, size);
    return 0;
}
