/*
 * Turns a byte source into checked records. ReadHeader must run before Read, because both advance
 * one shared position; their bytes come through Take, which has Fill pull data from the source
 * into a single buffer. Read decodes a message only to judge it, searches the result for NaN and
 * infinities, and hands on the encoded bytes. ReadReplayStream runs this sequence over a file and
 * stops at the first refusal.
 */
#include "net/protocol/ReplayReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <variant>

#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"

namespace net {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxSourceBytes = 1024;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Must come before the Value overload: a PropertyTable converts implicitly to Value, so without
// this declaration the nested-table call below would wrap the table again and recurse without end.
const char* NonFinite(const PropertyTable& table);

// What in a value is not a finite number ("a position", "a number"), or null when all is.
const char* NonFinite(const Value& value) {
    if (const float* f = value.TryGet<float>()) return std::isfinite(*f) ? nullptr : "a number";
    if (const double* d = value.TryGet<double>()) return std::isfinite(*d) ? nullptr : "a number";
    if (const Vector3* v = value.TryGet<Vector3>()) return Finite(*v) ? nullptr : "a position";
    if (const ObjectArray* a = value.TryGet<ObjectArray>()) {
        for (const Value& item : *a)
            if (const char* what = NonFinite(item)) return what;
        return nullptr;
    }
    if (const Dictionary* d = value.TryGet<Dictionary>()) {
        for (const auto& [key, item] : d->Entries()) {
            // Dictionary keys are Values and can be NaN themselves; property table keys are
            // strings or bytes and need no check.
            if (const char* what = NonFinite(key)) return what;
            if (const char* what = NonFinite(item)) return what;
        }
        return nullptr;
    }
    if (const PropertyTable* t = value.TryGet<PropertyTable>()) return NonFinite(*t);
    return nullptr;
}

const char* NonFinite(const PropertyTable& table) {
    for (const auto& [key, item] : table.Entries())
        if (const char* what = NonFinite(item)) return what;
    return nullptr;
}

// A bad time outranks a fault already found: NaN with "a number" gives "a time". A finite time
// passes `what` through, null included.
const char* TimeOr(double time, const char* what) {
    return std::isfinite(time) ? what : "a time";
}

// The times, positions and numbers a room message carries.
const char* NonFinite(const ServerMessage& message) {
    if (const auto* m = std::get_if<JoinedRoomMsg>(&message)) {
        const char* what = TimeOr(m->serverTime, NonFinite(m->options.customProperties));
        for (const PlayerInfo& p : m->players)
            what = what ? what : NonFinite(p.properties);
        return what;
    }
    if (const auto* m = std::get_if<PlayerJoinedMsg>(&message)) return NonFinite(m->player.properties);
    if (const auto* m = std::get_if<RoomPropertiesChangedMsg>(&message)) return NonFinite(m->properties);
    if (const auto* m = std::get_if<PlayerPropertiesChangedMsg>(&message)) return NonFinite(m->properties);
    if (const auto* m = std::get_if<EventMsg>(&message)) return TimeOr(m->serverTime, NonFinite(m->payload.value));
    if (const auto* m = std::get_if<RpcCallMsg>(&message)) return TimeOr(m->serverTime, NonFinite(m->args.value));
    if (const auto* m = std::get_if<InstantiatedMsg>(&message)) {
        if (!Finite(m->position)) return "a position";
        const Quaternion& q = m->rotation;
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
            return "a rotation";
        return TimeOr(m->serverTime, NonFinite(m->data.value));
    }
    return nullptr;
}

}  // namespace

ReplayReader::ReplayReader(Source source) : read_(std::move(source)) {}

ReplayReader ReplayReader::OfBytes(std::span<const uint8_t> bytes) {
    // The lambda keeps its own position and only borrows the bytes, so the caller's memory must
    // outlive the reader. With everything delivered n is 0, which Fill takes as the end.
    return ReplayReader([bytes, at = size_t{0}](std::span<uint8_t> out) mutable {
        const size_t n = std::min(out.size(), bytes.size() - at);
        std::memcpy(out.data(), bytes.data() + at, n);
        at += n;
        return n;
    });
}

bool ReplayReader::Fill(size_t n) {
    if (end_ - begin_ >= n) return true;
    if (begin_ > 0) {
        // With the unread bytes at the front, end_ is the count held and can be compared with n.
        // From begin_ 65000 and end_ 65536, 536 bytes move and 65000 become free.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // At least n bytes of room means the loop never offers the source an empty span, so a 0 from
    // it can only mean the end.
    if (buffer_.size() < std::max(n, kChunk)) buffer_.resize(std::max(n, kChunk));
    while (end_ < n && !ended_) {
        const size_t got = read_ ? read_(std::span<uint8_t>(buffer_.data() + end_, buffer_.size() - end_)) : 0;
        if (got == 0) ended_ = true;
        end_ += got;
    }
    return end_ >= n;
}

// `out` stays good until the next Fill, which may move the buffer's bytes.
bool ReplayReader::Take(size_t n, std::span<const uint8_t>& out) {
    if (!Fill(n)) return false;
    out = std::span<const uint8_t>(buffer_.data() + begin_, n);
    // Both move together and only after Fill succeeded, so a failed Take consumes nothing and
    // offset_ stays right however often the buffer shifts.
    begin_ += n;
    offset_ += n;
    return true;
}

// Seven bits a byte, lowest first, high bit set when more follow: AC 02 gives 44 + (2 << 7) = 300.
// False with `malformed` unset means the data ended inside the number.
bool ReplayReader::ReadVarU32(uint32_t& value, bool& malformed) {
    value = 0;
    malformed = false;
    for (int shift = 0; shift < 35; shift += 7) {
        std::span<const uint8_t> b;
        if (!Take(1, b)) return false;
        // The fifth byte has four bits left to fill, so higher bits or another continuation are
        // refused; FF FF FF FF 0F is the largest, 4294967295.
        if (shift == 28 && (b[0] & 0xF0)) {
            malformed = true;
            return false;
        }
        value |= static_cast<uint32_t>(b[0] & 0x7F) << shift;
        if (!(b[0] & 0x80)) return true;
    }
    malformed = true;
    return false;
}

bool ReplayReader::ReadHeader(std::string& error) {
    std::span<const uint8_t> magic;
    if (!Take(4, magic) || std::memcmp(magic.data(), kReplayMagic, 4) != 0) {
        error = "not a match recording (it does not start with \"CFRP\")";
        return false;
    }
    // A span from Take lasts until the next read refills the buffer: each is used at once.
    std::span<const uint8_t> versions, name;
    uint8_t format = 0, protocol = 0;
    uint32_t length = 0;
    bool malformed = false;
    const bool versionsRead = Take(2, versions);
    if (versionsRead) {
        format = versions[0];
        protocol = versions[1];
    }
    if (!versionsRead || !ReadVarU32(length, malformed) || length > kMaxSourceBytes || !Take(length, name)) {
        error = "the recording's header is cut short";
        return false;
    }
    // Tested after the whole header is read, so a short one is reported as cut short whatever its
    // format. The members are set only once this passes.
    if (format != kReplayFormat) {
        error = fmt::format("recording format {} is not one this game reads (it reads {})", format,
                            kReplayFormat);
        return false;
    }
    protocolVersion_ = protocol;
    source_.assign(reinterpret_cast<const char*>(name.data()), name.size());
    return true;
}

ReplayReader::Next ReplayReader::Read(ReplayRecord& record, std::string& error) {
    // Running out of bytes is a normal end only here, between records; once a record has begun, a
    // shortage refuses it.
    if (!Fill(1)) return Next::End;
    const size_t at = offset_;
    const size_t number = records_ + 1;
    // A recording holds what a client accepted, so a client's limits apply to it.
    static const Limits limits = ClientReceiveLimits();
    std::span<const uint8_t> time, message;
    uint32_t length = 0;
    bool malformed = false;
    const bool timeRead = Take(8, time);
    // Copied at once because reading the length may shift the buffer, and by memcpy because the
    // bytes need not be aligned for a double.
    if (timeRead) std::memcpy(&record.at, time.data(), 8);
    // The order matters: the length is held to its limit before Take, so an oversized one cannot
    // make the buffer grow.
    if (!timeRead || !ReadVarU32(length, malformed) || length == 0 || length > limits.maxMessageBytes ||
        !Take(length, message)) {
        error = fmt::format("record {} at byte {} is cut short or too long", number, at);
        return Next::Refused;
    }
    if (!std::isfinite(record.at)) {
        error = fmt::format("record {} at byte {} has a time that is not a finite number ({})", number, at,
                            record.at);
        return Next::Refused;
    }
    DecodeContext ctx{limits, nullptr};
    ServerMessage decoded;
    if (DecodeError e = DecodeServerMessage(message, ctx, true, decoded); e != DecodeError::None) {
        error = fmt::format("record {} at byte {} is not a room message ({})", number, at, DecodeErrorText(e));
        return Next::Refused;
    }
    if (const char* what = NonFinite(decoded)) {
        error = fmt::format("record {} at byte {} holds {} that is not a finite number", number, at, what);
        return Next::Refused;
    }
    // `message` still points into buffer_, which holds because nothing since its Take has called
    // Fill. On a refusal record.message is left as it was.
    record.message.assign(message.begin(), message.end());
    ++records_;
    return Next::Record;
}

bool ReadReplayStream(const std::string& path, const std::function<void(const ReplayReader&)>& onHeader,
                      const std::function<void(ReplayRecord&&)>& onRecord, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = fmt::format("cannot open '{}': {}", path, std::strerror(errno));
        return false;
    }
    ReplayReader reader([f](std::span<uint8_t> out) { return std::fread(out.data(), 1, out.size(), f); });
    bool ok = reader.ReadHeader(error);
    if (ok && onHeader) onHeader(reader);
    while (ok) {
        ReplayRecord record;
        const ReplayReader::Next next = reader.Read(record, error);
        if (next == ReplayReader::Next::End) break;
        if (next == ReplayReader::Next::Refused) ok = false;
        else if (onRecord) onRecord(std::move(record));
    }
    const bool readFailed = std::ferror(f) != 0;
    std::fclose(f);
    // fread returns 0 on an error as well as at the end, so a failure between records looks like
    // End until ferror tells. A refusal keeps its own message.
    if (ok && readFailed) {
        error = "the file could not be read to its end";
        ok = false;
    }
    if (!ok) error = "'" + path + "': " + error;
    return ok;
}

}  // namespace net
