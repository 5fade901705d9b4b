// What a match recording says happened, read the way every machine reads the room's traffic: the
// players by id (nicknames of humans, bots numbered in the order of their creation), the kills
// the host announced (event 5) in order, and the winners (event 11). `crewfall --replay` prints
// it; the test of recordings compares it with the match that was recorded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/network/NetworkTypes.h"
#include "net/protocol/CustomTypes.h"
#include "net/protocol/Limits.h"
#include "net/protocol/Replay.h"

namespace game {

struct ReplayKill {
    double at = 0;  // room time of the announcement
    std::uint8_t killer = 0;
    std::uint8_t victim = 0;
};

struct ReplaySummary {
    std::string room;
    double firstAt = 0, lastAt = 0;
    std::size_t messages = 0;
    std::map<int, std::string> names;  // player id -> "ann", "bot 101"
    std::vector<ReplayKill> kills;
    // Every match's winners in order (a recording may span rematches).
    std::vector<playerType> winners;
    std::size_t malformedEvents = 0;  // kill or winner announcements that did not read (skipped)
};

// Builds a summary one record at a time, so a recording of any length is read in bounded memory.
class ReplaySummarizer {
public:
    ReplaySummarizer();
    void Add(const net::ReplayRecord& record);
    const ReplaySummary& Summary() const { return summary_; }

private:
    net::CustomTypeRegistry types_;
    net::Limits limits_;
    ReplaySummary summary_;
    std::uint8_t lastBot_ = kFirstBotIdBase;
    bool first_ = true;
};

ReplaySummary SummarizeReplay(const net::Replay& replay);
// Streams the file through a summarizer; none with `error` when the file is refused.
std::optional<ReplaySummary> SummarizeReplayFile(const std::string& path, std::string& error);
// The printed form: a header line, one "KILL" line per kill and one "WINNERS" line per match.
std::string FormatReplaySummary(const ReplaySummary& summary);

}  // namespace game
