#include "net/server/RoomRecorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"

namespace net {

namespace {
// Room kept under each cap for the record that says the recording stopped.
constexpr size_t kMarkerReserve = 256;

size_t VarintBytes(size_t value) {
    size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}
}  // namespace

RoomRecorder::RoomRecorder(std::string room, size_t capBytes, MemoryBudget& folder, spdlog::logger& log)
    : room_(std::move(room)), cap_(capBytes), folder_(folder), log_(log) {}

RoomRecorder::~RoomRecorder() {
    if (file_) std::fclose(file_);
}

bool RoomRecorder::Open(const std::string& path, std::string& error) {
    scratch_.clear();
    EncodeReplayHeader(scratch_, "room " + room_);
    if (!folder_.TryCharge(scratch_.size() + kMarkerReserve)) {
        error = fmt::format("the recording folder holds {} bytes, its cap is {}", folder_.Used(), folder_.Limit());
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        folder_.Release(scratch_.size() + kMarkerReserve);
        error = fmt::format("cannot create the recording '{}': {}", path, std::strerror(errno));
        return false;
    }
    path_ = path;
    Write(scratch_);
    return true;
}

void RoomRecorder::Write(const std::vector<uint8_t>& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);  // a crash loses nothing already recorded
    bytes_ += bytes.size();
}

void RoomRecorder::Record(double at, std::span<const uint8_t> message) {
    if (!Recording() || message.empty() || !IsRecordedMessage(static_cast<MsgType>(message[0]))) return;
    size_t record = 8 + VarintBytes(message.size()) + message.size();
    if (bytes_ + record + kMarkerReserve > cap_)
        return Stop(at, fmt::format("the room's recording reached its cap of {} bytes", cap_));
    if (!folder_.TryCharge(record))
        return Stop(at, fmt::format("the recording folder reached its cap of {} bytes", folder_.Limit()));
    scratch_.clear();
    AppendReplayRecord(scratch_, at, message);
    Write(scratch_);
}

void RoomRecorder::Stop(double at, const std::string& why) {
    // The last record says the recording ends here on purpose: an Error with no request (type 0),
    // which every reader of recordings decodes and a summary passes over.
    ErrorMsg marker{static_cast<MsgType>(0), ErrorCode::ServerFull, "recording stopped: " + why};
    std::vector<uint8_t> message;
    EncodeMessage(message, ServerMessage{marker});
    scratch_.clear();
    AppendReplayRecord(scratch_, at, message);
    Write(scratch_);  // within the room kept for it under both caps
    stopped_ = true;
    std::fclose(file_);
    file_ = nullptr;
    log_.warn("room '{}': recording stopped at {} bytes, {} ({})", room_, bytes_, why, path_);
}

size_t RecordingsIn(const std::string& folder) {
    std::error_code error;
    size_t total = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == ".cfr") total += it->file_size(error);
    return total;
}

}  // namespace net
