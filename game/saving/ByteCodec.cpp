/*
 * Turns single values into the save file's bytes and reads them back. The typed writes end in
 * WriteBytes, the one place that grows the buffer and moves the write position; fixed-size reads
 * go through ReadRaw, while lengths and strings check their own bounds. No type tags are stored,
 * so values must be read in the order and with the types they were written.
 */
#include "game/saving/ByteCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace Kelvane::Saving {

namespace {

// PutLittleEndian and ReadRaw copy a number's memory bytes unchanged, so a big-endian build would
// need byte swaps in both.
static_assert(std::endian::native == std::endian::little, "the save codec assumes a little-endian machine");

template <class T>
void PutLittleEndian(std::uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof(T));
}

}  // namespace

void BlobWriter::WriteBytes(const void* data, std::size_t size) {
    const std::size_t needed = position_ + size;
    // Writing 10 bytes at position 250 grows 256 to 512, while 600 bytes at position 0 grow it to
    // exactly 600. The added bytes are zero, which keeps the blob's tail zero.
    if (needed > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, needed), 0);
    // An empty string view may carry a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size) std::memcpy(buffer_.data() + position_, data, size);
    position_ = needed;
}

void BlobWriter::WriteBool(bool value) {
    const std::uint8_t b = value ? 1 : 0;
    WriteBytes(&b, 1);
}

void BlobWriter::WriteInt32(std::int32_t value) {
    std::uint8_t b[4];
    PutLittleEndian(b, value);
    WriteBytes(b, sizeof b);
}

void BlobWriter::WriteInt64(std::int64_t value) {
    std::uint8_t b[8];
    PutLittleEndian(b, value);
    WriteBytes(b, sizeof b);
}

void BlobWriter::WriteFloat(float value) {
    std::uint8_t b[4];
    PutLittleEndian(b, value);
    WriteBytes(b, sizeof b);
}

void BlobWriter::Write7BitLength(std::uint32_t value) {
    Bytes tmp;
    Append7BitLength(tmp, value);
    WriteBytes(tmp.data(), tmp.size());
}

void BlobWriter::WriteString(std::string_view text) {
    Write7BitLength(static_cast<std::uint32_t>(text.size()));
    WriteBytes(text.data(), text.size());
}

// 300 becomes 0xAC 0x02: the low seven bits, 0x2C, with the high bit set, then 300 >> 7 = 2. Zero
// still yields one byte.
void Append7BitLength(Bytes& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void AppendInt32(Bytes& out, std::int32_t value) {
    std::uint8_t b[4];
    PutLittleEndian(b, value);
    out.insert(out.end(), b, b + 4);
}

Result BlobReader::ReadRaw(void* out, std::size_t size, const char* what) {
    if (Remaining() < size)
        return Result::Fail(std::string("end of data while reading ") + what + " at byte " +
                            std::to_string(position_));
    std::memcpy(out, bytes_.data() + position_, size);
    position_ += size;
    return Result::Ok();
}

Result BlobReader::ReadBool(bool& value) {
    std::uint8_t b = 0;
    Result r = ReadRaw(&b, 1, "a bool");
    if (r) value = b != 0;
    return r;
}

Result BlobReader::ReadInt32(std::int32_t& value) {
    return ReadRaw(&value, 4, "an int");
}
Result BlobReader::ReadInt64(std::int64_t& value) {
    return ReadRaw(&value, 8, "a long");
}
Result BlobReader::ReadFloat(float& value) {
    return ReadRaw(&value, 4, "a float");
}

Result BlobReader::Read7BitLength(std::uint32_t& value) {
    std::uint32_t result = 0;
    for (int i = 0; i < 5; ++i) {
        if (AtEnd())
            return Result::Fail("end of data while reading a length at byte " + std::to_string(position_));
        const std::uint8_t b = bytes_[position_++];
        // Four groups fill 28 bits, so the fifth byte has room for four more; a larger byte would
        // overflow 32 bits or ask for a sixth.
        if (i == 4 && b > 0x0F)
            return Result::Fail("malformed length at byte " + std::to_string(position_ - 1));
        result |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            if (result > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                return Result::Fail("negative length at byte " + std::to_string(position_ - 1));
            value = result;
            return Result::Ok();
        }
    }
    return Result::Fail("malformed length at byte " + std::to_string(position_ - 1));
}

Result BlobReader::ReadString(std::string& value) {
    std::uint32_t size = 0;
    if (Result r = Read7BitLength(size); !r) return r;
    // Tested before assign, so an impossible length is refused before memory is reserved for the
    // text.
    if (Remaining() < size)
        return Result::Fail("end of data while reading a string of " + std::to_string(size) +
                            " bytes at byte " + std::to_string(position_));
    value.assign(reinterpret_cast<const char*>(bytes_.data() + position_), size);
    position_ += size;
    return Result::Ok();
}

// The span points into the reader's source bytes, so it is usable only while they live.
std::span<const std::uint8_t> BlobReader::TakeUpTo(std::size_t size) {
    const std::size_t n = std::min(size, Remaining());
    auto out = bytes_.subspan(position_, n);
    position_ += n;
    return out;
}

}  // namespace Kelvane::Saving
