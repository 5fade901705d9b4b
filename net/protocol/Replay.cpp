/*
 * Writes and reads recordings of a room's message stream: one header, then records that each hold
 * a time, a length and the encoded message. ReplayWriter filters live messages through
 * IsRecordedMessage and builds each record in a scratch buffer before writing it. On the way back
 * ReadReplayFile loads the whole file and ParseReplay walks it front to back, so the encode
 * functions and the parser must agree on field order. Parsing is all or nothing: one bad record
 * refuses the whole recording.
 */
#include "net/protocol/Replay.h"

#include <fmt/format.h>

#include <cstring>

#include "net/protocol/ByteIO.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"

namespace net {

// A list of what to keep, so a new message type stays out of recordings until it is added here.
// Record passes a raw first byte cast to MsgType, and values with no enumerator also end in the
// default.
bool IsRecordedMessage(MsgType type) {
    switch (type) {
        case MsgType::JoinedRoom:
        case MsgType::PlayerJoined:
        case MsgType::PlayerLeft:
        case MsgType::PlayerActivity:
        case MsgType::RoomPropertiesChanged:
        case MsgType::RoomFlagsChanged:
        case MsgType::PlayerPropertiesChanged:
        case MsgType::Event:
        case MsgType::Instantiated:
        case MsgType::Destroyed:
        case MsgType::RpcCall:
        case MsgType::LeftRoom:
            return true;
        default:
            return false;
    }
}

void EncodeReplayHeader(std::vector<uint8_t>& out, const std::string& source) {
    ByteWriter w(out);
    // The magic is four chars with no terminating zero, hence the explicit length.
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kReplayMagic), 4));
    w.U8(kReplayFormat);
    w.U8(kProtocolVersion);
    w.Str(source);
}

// `message` must not be empty, since ParseReplay refuses a record of length 0.
void AppendReplayRecord(std::vector<uint8_t>& out, double at, std::span<const uint8_t> message) {
    ByteWriter w(out);
    w.F64(at);
    w.VarU32(static_cast<uint32_t>(message.size()));
    w.Bytes(message);
}

std::optional<Replay> ParseReplay(std::span<const uint8_t> bytes, std::string& error) {
    ByteReader r(bytes);
    std::span<const uint8_t> magic;
    if (!r.Take(4, magic) || std::memcmp(magic.data(), kReplayMagic, 4) != 0) {
        error = "not a match recording (it does not start with \"CFRP\")";
        return std::nullopt;
    }
    Replay replay;
    uint8_t format = 0;
    if (!r.U8(format) || !r.U8(replay.protocolVersion) || !r.Str(replay.source, 1024)) {
        error = "the recording's header is cut short";
        return std::nullopt;
    }
    if (format != kReplayFormat) {
        error = fmt::format("recording format {} is not one this game reads (it reads {})", format,
                            kReplayFormat);
        return std::nullopt;
    }
    // A recording holds what a client accepted, so a client's limits apply to it.
    Limits limits = ClientReceiveLimits();
    DecodeContext ctx{limits, nullptr};
    ServerMessage scratch;
    // A header with nothing after it is a valid recording with no records.
    while (r.Remaining() > 0) {
        // Taken before the record is read, so an error names the byte where the record starts;
        // after two good records it reads "record 3 at byte ...".
        size_t at = r.Position();
        ReplayRecord record;
        uint32_t length = 0;
        std::span<const uint8_t> message;
        // The length is checked against the limit before Take uses it.
        if (!r.F64(record.at) || !r.VarU32(length) || length == 0 || length > limits.maxMessageBytes ||
            !r.Take(length, message)) {
            error =
                fmt::format("record {} at byte {} is cut short or too long", replay.records.size() + 1, at);
            return std::nullopt;
        }
        // Decoding only validates here: `scratch` is reused for each record and dropped, and the
        // record keeps the encoded bytes.
        if (DecodeError e = DecodeServerMessage(message, ctx, false, scratch); e != DecodeError::None) {
            error = fmt::format("record {} at byte {} is not a room message ({})", replay.records.size() + 1,
                                at, DecodeErrorText(e));
            return std::nullopt;
        }
        // Copied because `message` points into `bytes`, which in ReadReplayFile is a local buffer.
        record.message.assign(message.begin(), message.end());
        replay.records.push_back(std::move(record));
    }
    return replay;
}

std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = fmt::format("cannot open '{}': {}", path, std::strerror(errno));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    std::optional<Replay> replay = ParseReplay(bytes, error);
    if (!replay) error = "'" + path + "': " + error;
    return replay;
}

ReplayWriter::~ReplayWriter() {
    Close();
}

bool ReplayWriter::Open(const std::string& path, const std::string& source, std::string& error) {
    // Ends an earlier recording first, so one writer can be opened again.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = fmt::format("cannot create the recording '{}': {}", path, std::strerror(errno));
        return false;
    }
    scratch_.clear();
    EncodeReplayHeader(scratch_, source);
    std::fwrite(scratch_.data(), 1, scratch_.size(), file_);
    std::fflush(file_);
    return true;
}

void ReplayWriter::Record(double at, std::span<const uint8_t> message) {
    // The empty check must come before message[0] is read.
    if (!file_ || message.empty() || !IsRecordedMessage(static_cast<MsgType>(message[0]))) return;
    scratch_.clear();
    AppendReplayRecord(scratch_, at, message);
    std::fwrite(scratch_.data(), 1, scratch_.size(), file_);
    std::fflush(file_);
    ++records_;
}

// Can be called repeatedly: the null handle makes the destructor's later call do nothing. The
// record count stays readable.
void ReplayWriter::Close() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace net
