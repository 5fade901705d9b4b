// The byte forms of the save file: a growable blob writer that keeps the save file's 256-byte
// buffer rule, and a bounds-checked reader that reports a cut-short or impossible value instead of
// reading past the end. All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/saving/Result.h"

namespace Kelvane::Saving {

using Bytes = std::vector<std::uint8_t>;

// Encodes one value into an in-memory buffer that starts with room for 256 bytes and grows to the
// larger of twice its capacity and the size needed. The blob is the whole buffer, zero past the
// encoded bytes, which is why almost every stored value is exactly 256 bytes long.
class BlobWriter {
public:
    static constexpr std::size_t kInitialCapacity = 256;

    BlobWriter() : buffer_(kInitialCapacity, 0) {}

    void WriteBytes(const void* data, std::size_t size);
    void WriteBool(bool value);
    void WriteInt32(std::int32_t value);
    void WriteInt64(std::int64_t value);
    void WriteFloat(float value);
    // The unsigned 7-bit-group length (low 7 bits first, high bit set while more bytes follow).
    void Write7BitLength(std::uint32_t value);
    // Length-prefixed UTF-8, the form of keys and string values.
    void WriteString(std::string_view text);

    std::size_t Position() const { return position_; }
    std::size_t Capacity() const { return buffer_.size(); }
    // The whole buffer, zero tail included.
    Bytes TakeBlob() && { return std::move(buffer_); }

private:
    Bytes buffer_;
    std::size_t position_ = 0;
};

// Appends the same encodings to a plain byte vector, with no capacity rule (the file writer).
void Append7BitLength(Bytes& out, std::uint32_t value);
void AppendInt32(Bytes& out, std::int32_t value);

// Reads values from the start of a blob. Every read checks the bytes left and fails with a
// reason rather than reading past the end.
class BlobReader {
public:
    explicit BlobReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    Result ReadBool(bool& value);
    Result ReadInt32(std::int32_t& value);
    Result ReadInt64(std::int64_t& value);
    Result ReadFloat(float& value);
    // A 7-bit-group length of at most five bytes whose value fits a signed 32-bit count.
    Result Read7BitLength(std::uint32_t& value);
    Result ReadString(std::string& value);
    // Takes up to `size` bytes (fewer at the end of the data).
    std::span<const std::uint8_t> TakeUpTo(std::size_t size);

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ >= bytes_.size(); }

private:
    Result ReadRaw(void* out, std::size_t size, const char* what);
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace Kelvane::Saving
