// Little-endian writer and bounds-checked reader of the wire's primitives (fixed-size numbers,
// LEB128 varints, length-prefixed strings). A read past the end fails and leaves the reader failed;
// it never touches memory outside the span it was given.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void Bool(bool v) { out_.push_back(v ? 1 : 0); }
    void U16(uint16_t v) { Fixed(v); }
    void I16(int16_t v) { Fixed(v); }
    void I32(int32_t v) { Fixed(v); }
    void U32(uint32_t v) { Fixed(v); }
    void I64(int64_t v) { Fixed(v); }
    void F32(float v) { Fixed(v); }
    void F64(double v) { Fixed(v); }
    void VarU32(uint32_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<uint8_t>(v));
    }
    void Bytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    void Str(std::string_view s) {
        VarU32(static_cast<uint32_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    size_t Size() const { return out_.size(); }
    std::vector<uint8_t>& Buffer() { return out_; }

private:
    template <typename T>
    void Fixed(T v) {
        // The wire is little-endian; so is every machine we build for (x86-64, ARM64).
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        out_.insert(out_.end(), raw, raw + sizeof(T));
    }
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    bool U8(uint8_t& v) { return Fixed(v); }
    bool Bool(bool& v) {
        uint8_t b;
        if (!U8(b)) return false;
        if (b > 1) return Fail();
        v = b == 1;
        return true;
    }
    bool U16(uint16_t& v) { return Fixed(v); }
    bool I16(int16_t& v) { return Fixed(v); }
    bool I32(int32_t& v) { return Fixed(v); }
    bool U32(uint32_t& v) { return Fixed(v); }
    bool I64(int64_t& v) { return Fixed(v); }
    bool F32(float& v) { return Fixed(v); }
    bool F64(double& v) { return Fixed(v); }
    bool VarU32(uint32_t& v) {
        v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b;
            if (!U8(b)) return false;
            if (shift == 28 && (b & 0xF0)) return Fail();  // more than 32 bits
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return Fail();
    }
    // A length that must not exceed `max` nor the bytes left (each element takes at least
    // `minBytesEach`), so a forged count can never make us allocate beyond the input.
    bool Count(uint32_t& n, size_t max, size_t minBytesEach = 1) {
        if (!VarU32(n)) return false;
        if (n > max || static_cast<uint64_t>(n) * minBytesEach > Remaining()) return Fail();
        return true;
    }
    bool Str(std::string& s, size_t maxBytes) {
        uint32_t n;
        if (!Count(n, maxBytes)) return false;
        s.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return true;
    }
    bool Take(size_t n, std::span<const uint8_t>& out) {
        if (n > Remaining()) return Fail();
        out = data_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    size_t Remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    size_t Position() const { return pos_; }
    bool AtEnd() const { return !failed_ && pos_ == data_.size(); }
    bool Failed() const { return failed_; }
    bool Fail() {
        failed_ = true;
        return false;
    }
    std::span<const uint8_t> Data() const { return data_; }

private:
    template <typename T>
    bool Fixed(T& v) {
        if (failed_ || data_.size() - pos_ < sizeof(T)) return Fail();
        std::memcpy(&v, data_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace net
