// Reads a match recording as a stream: the header, then one record at a time, each checked before
// the next is read, so memory stays at one record (at most a client's largest message) whatever
// the file's size, and a fault is found where it is without loading what follows it. A record is
// refused when it is cut short or too long, when its message is not a room message, and when its
// time, or any time, position or number its message carries, is NaN or infinite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "net/protocol/Replay.h"

namespace net {

class ReplayReader {
public:
    // Fills `out` with up to `out.size()` bytes and returns how many; 0 at the end of the data.
    using Source = std::function<size_t(std::span<uint8_t> out)>;

    explicit ReplayReader(Source source);
    // The bytes of a recording held in memory.
    static ReplayReader OfBytes(std::span<const uint8_t> bytes);

    // Reads and checks the header; false with `error` saying what is wrong.
    bool ReadHeader(std::string& error);
    const std::string& SourceName() const { return source_; }
    uint8_t ProtocolVersion() const { return protocolVersion_; }

    enum class Next { Record, End, Refused };
    // The next record, checked; Refused with `error` naming the record and its byte.
    Next Read(ReplayRecord& record, std::string& error);
    size_t RecordsRead() const { return records_; }
    // The most bytes this reader has held at once (its buffer).
    size_t BufferCapacity() const { return buffer_.capacity(); }

private:
    // Makes `n` bytes available at the read position; false at the end of the data.
    bool Fill(size_t n);
    bool Take(size_t n, std::span<const uint8_t>& out);
    bool ReadVarU32(uint32_t& value, bool& malformed);

    Source read_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;  // the unread bytes in buffer_
    size_t offset_ = 0;           // file offset of buffer_[begin_]
    bool ended_ = false;
    std::string source_;
    uint8_t protocolVersion_ = 0;
    size_t records_ = 0;
};

// Reads the file at `path` record by record into `onRecord` (header first into `onHeader`, when
// given). False with `error` ("'PATH': ...") for a file that cannot be opened or is refused; the
// records before the fault have been handed on by then.
bool ReadReplayStream(const std::string& path, const std::function<void(const ReplayReader&)>& onHeader,
                      const std::function<void(ReplayRecord&&)>& onRecord, std::string& error);

}  // namespace net
