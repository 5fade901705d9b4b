/*
 * Replays a recording through the message decoder and gathers names, kills and winners in one
 * pass, then prints them as text. Order matters: bot ids are not read from the messages but
 * counted from the order of creation, so records must be handled in sequence.
 */
#include "game/network/ReplaySummary.h"

#include <fmt/format.h>

#include "game/network/KillArbitration.h"
#include "game/network/WireTypes.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"

namespace game {

ReplaySummary SummarizeReplay(const net::Replay& replay) {
    ReplaySummary summary;
    net::CustomTypeRegistry types;
    RegisterGameWireTypes(types);
    net::Limits limits = net::ClientReceiveLimits();
    net::DecodeContext ctx{limits, &types};
    std::uint8_t lastBot = kFirstBotIdBase;
    bool first = true;
    for (const net::ReplayRecord& record : replay.records) {
        net::ServerMessage message;
        // A record that does not decode is left out entirely: it adds to neither count and does
        // not move the first or last time.
        if (net::DecodeServerMessage(record.message, ctx, true, message) != net::DecodeError::None) continue;
        ++summary.messages;
        if (first) summary.firstAt = record.at;
        first = false;
        summary.lastAt = record.at;
        if (const auto* joined = std::get_if<net::JoinedRoomMsg>(&message)) {
            if (summary.room.empty()) summary.room = joined->name;
            for (const net::PlayerInfo& p : joined->players)
                summary.names[p.number] = p.nickname;
        } else if (const auto* entered = std::get_if<net::PlayerJoinedMsg>(&message)) {
            summary.names[entered->player.number] = entered->player.nickname;
        } else if (const auto* created = std::get_if<net::InstantiatedMsg>(&message)) {
            // Bots are numbered as every machine numbers them: in the order their creation arrives.
            const net::ObjectArray* data = created->data.value.TryGet<net::ObjectArray>();
            // The size check guards the index. The third creation value marks a bot, and anything
            // but a true bool there counts as not a bot.
            if (data && data->size() >= 3 && (*data)[2].GetOr<bool>(false)) {
                // Counted up before use, so the first bot of a match gets the base plus one.
                ++lastBot;
                summary.names[lastBot] = fmt::format("bot {}", lastBot);
            }
        } else if (const auto* event = std::get_if<net::EventMsg>(&message)) {
            if (event->code == static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse)) {
                if (auto kill = KillResponse::FromPayload(event->payload.value))
                    summary.kills.push_back({record.at, kill->killer, kill->target});
                else
                    ++summary.malformedEvents;
            } else if (event->code == static_cast<std::uint8_t>(NetworkEvents::BroadcastEndGame)) {
                const std::uint8_t* winners = event->payload.value.TryGet<std::uint8_t>();
                // The byte is checked before the cast to playerType, so a missing, wrongly typed
                // or larger value is counted as malformed and does not end the match for bot
                // numbering.
                if (winners && *winners <= 1) {
                    summary.winners.push_back(static_cast<playerType>(*winners));
                    lastBot = kFirstBotIdBase;  // the next match numbers its bots afresh
                } else {
                    ++summary.malformedEvents;
                }
            }
        }
    }
    return summary;
}

std::string FormatReplaySummary(const ReplaySummary& s) {
    auto name = [&](int id) {
        auto it = s.names.find(id);
        // An id without a recorded name prints as "P7", a known one as "P7 (ann)".
        return it == s.names.end() ? fmt::format("P{}", id) : fmt::format("P{} ({})", id, it->second);
    };
    std::string out = fmt::format("REPLAY room '{}': {} messages over {:.1f} s\n", s.room, s.messages,
                                  s.lastAt - s.firstAt);
    for (const ReplayKill& k : s.kills)
        out += fmt::format("KILL {:.2f} s: {} killed {}\n", k.at - s.firstAt, name(k.killer), name(k.victim));
    for (playerType w : s.winners)
        out += fmt::format("WINNERS {}\n", PlayerTypeName(w));
    if (s.winners.empty()) out += "WINNERS none (the recording ends before the match does)\n";
    if (s.malformedEvents > 0) out += fmt::format("SKIPPED {} unreadable announcements\n", s.malformedEvents);
    return out;
}

}  // namespace game
