// One room's recording on the server (docs/replay.md), kept within two caps: the bytes of this
// room's file, and the bytes every recording in the folder holds together (shared by the rooms of
// all game servers of the process, the files already there counted at start). Past either, the
// recording stops: a last record says why, and the server log says so once.
#pragma once

#include <spdlog/logger.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "net/server/MemoryBudget.h"

namespace net {

class RoomRecorder {
public:
    RoomRecorder(std::string room, size_t capBytes, MemoryBudget& folder, spdlog::logger& log);
    ~RoomRecorder();
    RoomRecorder(const RoomRecorder&) = delete;
    RoomRecorder& operator=(const RoomRecorder&) = delete;

    // Creates the file with its header; false with `error` when it cannot be made or the folder
    // has no room left for even that.
    bool Open(const std::string& path, std::string& error);
    // Appends the message when a recording keeps its type, while the caps allow.
    void Record(double at, std::span<const uint8_t> message);
    bool Recording() const { return file_ != nullptr && !stopped_; }
    bool Stopped() const { return stopped_; }
    size_t Bytes() const { return bytes_; }

private:
    void Write(const std::vector<uint8_t>& bytes);
    void Stop(double at, const std::string& why);

    std::string room_;
    std::string path_;
    size_t cap_;
    MemoryBudget& folder_;
    spdlog::logger& log_;
    std::FILE* file_ = nullptr;
    size_t bytes_ = 0;
    bool stopped_ = false;
    std::vector<uint8_t> scratch_;
};

// The bytes of the recordings (*.cfr) already in `folder`, counted against its cap at start.
size_t RecordingsIn(const std::string& folder);

}  // namespace net
