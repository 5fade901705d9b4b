/*
 * Folds a recording's server messages into one running summary and turns that summary into text.
 * Records held in memory and records streamed from a file both pass through Add, so the two ways
 * in count alike. Add relies on the order of the records, because bot ids and the lists of kills
 * and winners follow arrival. The formatter works from the finished summary alone and gives kill
 * times relative to the first message that decoded.
 */
#include "game/network/ReplaySummary.h"

#include <fmt/format.h>

#include "game/network/KillArbitration.h"
#include "game/network/WireTypes.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/ReplayReader.h"

namespace game {

ReplaySummarizer::ReplaySummarizer() : limits_(net::ClientReceiveLimits()) {
    RegisterGameWireTypes(types_);
}

void ReplaySummarizer::Add(const net::ReplayRecord& record) {
    net::DecodeContext ctx{limits_, &types_};
    net::ServerMessage message;
    // A record that does not decode leaves no trace: it is not counted, not even as malformed, and
    // moves neither firstAt nor lastAt.
    if (net::DecodeServerMessage(record.message, ctx, true, message) != net::DecodeError::None) return;
    ++summary_.messages;
    if (first_) summary_.firstAt = record.at;
    first_ = false;
    summary_.lastAt = record.at;
    if (const auto* joined = std::get_if<net::JoinedRoomMsg>(&message)) {
        // The first name that is not empty stays; a later join in the same recording still
        // refreshes the nicknames below.
        if (summary_.room.empty()) summary_.room = joined->name;
        for (const net::PlayerInfo& p : joined->players)
            summary_.names[p.number] = p.nickname;
    } else if (const auto* entered = std::get_if<net::PlayerJoinedMsg>(&message)) {
        summary_.names[entered->player.number] = entered->player.nickname;
    } else if (const auto* created = std::get_if<net::InstantiatedMsg>(&message)) {
        // Bots are numbered as every machine numbers them: in the order their creation arrives.
        const net::ObjectArray* data = created->data.value.TryGet<net::ObjectArray>();
        // A bot's creation data carries true as its third element. A shorter array, or a third
        // element that is not a bool, counts as no bot.
        if (data && data->size() >= 3 && (*data)[2].GetOr<bool>(false)) {
            // Raised before use, so the first bot of a match gets kFirstBotIdBase + 1.
            ++lastBot_;
            summary_.names[lastBot_] = fmt::format("bot {}", lastBot_);
        }
    } else if (const auto* event = std::get_if<net::EventMsg>(&message)) {
        if (event->code == static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse)) {
            if (auto kill = KillResponse::FromPayload(event->payload.value))
                summary_.kills.push_back({record.at, kill->killer, kill->target});
            else
                ++summary_.malformedEvents;
        } else if (event->code == static_cast<std::uint8_t>(NetworkEvents::BroadcastEndGame)) {
            const std::uint8_t* winners = event->payload.value.TryGet<std::uint8_t>();
            // Winners are the byte 0 or 1. A 2, or a payload of another type, is counted as
            // malformed and leaves the bot numbering running.
            if (winners && *winners <= 1) {
                summary_.winners.push_back(static_cast<playerType>(*winners));
                lastBot_ = kFirstBotIdBase;  // the next match numbers its bots afresh
            } else {
                ++summary_.malformedEvents;
            }
        }
    }
}

ReplaySummary SummarizeReplay(const net::Replay& replay) {
    ReplaySummarizer summarizer;
    for (const net::ReplayRecord& record : replay.records)
        summarizer.Add(record);
    return summarizer.Summary();
}

std::optional<ReplaySummary> SummarizeReplayFile(const std::string& path, std::string& error) {
    ReplaySummarizer summarizer;
    // Records read before a failure are dropped with the summarizer, so the caller gets a whole
    // summary or none.
    if (!net::ReadReplayStream(path, nullptr, [&](net::ReplayRecord&& record) { summarizer.Add(record); }, error))
        return std::nullopt;
    return summarizer.Summary();
}

std::string FormatReplaySummary(const ReplaySummary& s) {
    // Player 3 prints as "P3 (ann)" when a nickname was seen and as plain "P3" otherwise.
    auto name = [&](int id) {
        auto it = s.names.find(id);
        return it == s.names.end() ? fmt::format("P{}", id) : fmt::format("P{} ({})", id, it->second);
    };
    std::string out = fmt::format("REPLAY room '{}': {} messages over {:.1f} s\n", s.room, s.messages,
                                  s.lastAt - s.firstAt);
    // With firstAt 12.5, a kill announced at 15.25 prints as 2.75 s.
    for (const ReplayKill& k : s.kills)
        out += fmt::format("KILL {:.2f} s: {} killed {}\n", k.at - s.firstAt, name(k.killer), name(k.victim));
    for (playerType w : s.winners)
        out += fmt::format("WINNERS {}\n", PlayerTypeName(w));
    if (s.winners.empty()) out += "WINNERS none (the recording ends before the match does)\n";
    if (s.malformedEvents > 0) out += fmt::format("SKIPPED {} unreadable announcements\n", s.malformedEvents);
    return out;
}

}  // namespace game
