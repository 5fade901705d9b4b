// Match recordings: the room's message stream, each message with the room time at which it
// reached the recorder, in one file that a game client (--record) or the room server
// (--record-dir) writes and `crewfall --replay` reads. docs/replay.md pins the bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/protocol/Messages.h"

namespace net {

inline constexpr char kReplayMagic[4] = {'C', 'F', 'R', 'P'};
inline constexpr uint8_t kReplayFormat = 1;

struct ReplayRecord {
    double at = 0;                 // room time (seconds) when the message reached the recorder
    std::vector<uint8_t> message;  // one server message, encoded as on the wire (type byte first)
};

struct Replay {
    uint8_t protocolVersion = kProtocolVersion;
    std::string source;  // who recorded it: "client NICKNAME" or "server ROOM"
    std::vector<ReplayRecord> records;
};

// The messages a recording keeps: what happens in a room. Connection traffic (welcome, pongs,
// region and room lists) and the rejoin ticket (a secret) are left out.
bool IsRecordedMessage(MsgType type);

void EncodeReplayHeader(std::vector<uint8_t>& out, const std::string& source);
void AppendReplayRecord(std::vector<uint8_t>& out, double at, std::span<const uint8_t> message);

// Reads a whole recording; none with `error` saying what and where when the bytes are not one.
// Every message must be a server message the protocol can decode, with finite times, positions
// and numbers. Both read through the streaming ReplayReader (ReplayReader.h), so a damaged file is
// refused at its first fault, whatever follows it; a reader that needs only one record at a time
// uses ReadReplayStream and holds no more than that.
std::optional<Replay> ParseReplay(std::span<const uint8_t> bytes, std::string& error);
std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error);

// Appends records to a file as they come; the header is written on opening. Each record reaches
// the file at once (a crash loses nothing already recorded).
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;
    // False with `error` set when the file cannot be created.
    bool Open(const std::string& path, const std::string& source, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    // Keeps the message when its type is one a recording keeps.
    void Record(double at, std::span<const uint8_t> message);
    void Close();
    size_t Records() const { return records_; }

private:
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> scratch_;
    size_t records_ = 0;
};

}  // namespace net
