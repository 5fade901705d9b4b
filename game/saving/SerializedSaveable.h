// What a saveable value must offer the key table: its bytes, and how to read itself back.
#pragma once

#include <cstdint>
#include <span>

#include "game/saving/ByteCodec.h"

namespace Kelvane::Saving {

template <class T>
class SerializedSaveable {
public:
    virtual ~SerializedSaveable() = default;
    // The value's file blob (the save file's 256-byte buffer rule applies).
    virtual Result Serialize(Bytes& bytes) const = 0;
    // Decodes from the first byte of the blob; `value` is only changed on success.
    virtual Result Deserialize(std::span<const std::uint8_t> bytes, T& value) const = 0;
};

}  // namespace Kelvane::Saving
