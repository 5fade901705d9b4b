/*
 * Writes and reads recordings: a header, then one record after another, each a time, a length and
 * the message bytes. ReplayWriter encodes into a scratch buffer with the same two functions that
 * define the layout, then writes that buffer to its file. Reading goes through ReplayReader,
 * either over bytes in memory or as a stream from a file, and gathers the records into one Replay.
 * A recording that is refused partway yields no Replay at all.
 */
#include "net/protocol/Replay.h"

#include <fmt/format.h>

#include <cstring>

#include "net/protocol/ByteIO.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/ReplayReader.h"

namespace net {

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
        // A new message type stays out of recordings until it is listed above; type bytes that
        // name no message end here too.
        default:
            return false;
    }
}

void EncodeReplayHeader(std::vector<uint8_t>& out, const std::string& source) {
    ByteWriter w(out);
    // The length is spelled out because kReplayMagic is a bare array of four characters with no
    // terminating zero.
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kReplayMagic), 4));
    w.U8(kReplayFormat);
    w.U8(kProtocolVersion);
    w.Str(source);
}

void AppendReplayRecord(std::vector<uint8_t>& out, double at, std::span<const uint8_t> message) {
    ByteWriter w(out);
    w.F64(at);
    w.VarU32(static_cast<uint32_t>(message.size()));
    w.Bytes(message);
}

namespace {

std::optional<Replay> Collect(ReplayReader& reader, std::string& error) {
    if (!reader.ReadHeader(error)) return std::nullopt;
    Replay replay;
    replay.protocolVersion = reader.ProtocolVersion();
    replay.source = reader.SourceName();
    for (;;) {
        // Declared inside the loop so that each read starts from a fresh record, the previous one
        // having been moved into the list.
        ReplayRecord record;
        switch (reader.Read(record, error)) {
            case ReplayReader::Next::Record:
                replay.records.push_back(std::move(record));
                break;
            case ReplayReader::Next::End:
                return replay;
            case ReplayReader::Next::Refused:
                return std::nullopt;
        }
    }
}

}  // namespace

std::optional<Replay> ParseReplay(std::span<const uint8_t> bytes, std::string& error) {
    ReplayReader reader = ReplayReader::OfBytes(bytes);
    return Collect(reader, error);
}

std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error) {
    Replay replay;
    const bool ok = ReadReplayStream(
        path,
        [&](const ReplayReader& reader) {
            replay.protocolVersion = reader.ProtocolVersion();
            replay.source = reader.SourceName();
        },
        [&](ReplayRecord&& record) { replay.records.push_back(std::move(record)); }, error);
    // Records delivered before the fault are already in `replay`; they are dropped with it.
    if (!ok) return std::nullopt;
    return replay;
}

ReplayWriter::~ReplayWriter() {
    Close();
}

bool ReplayWriter::Open(const std::string& path, const std::string& source, std::string& error) {
    // A writer can be opened again: the earlier file is closed first, and "wb" empties a file that
    // already exists at `path`.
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
    // The emptiness test must come before message[0] is read as the type byte. Messages skipped
    // here are not counted in Records().
    if (!file_ || message.empty() || !IsRecordedMessage(static_cast<MsgType>(message[0]))) return;
    scratch_.clear();
    AppendReplayRecord(scratch_, at, message);
    std::fwrite(scratch_.data(), 1, scratch_.size(), file_);
    std::fflush(file_);
    ++records_;
}

void ReplayWriter::Close() {
    if (!file_) return;
    std::fclose(file_);
    // Cleared so that a second Close, such as the destructor's after an explicit one, does nothing
    // and later Record calls are ignored.
    file_ = nullptr;
}

}  // namespace net
