/*
 * Turns a recorded match into text lines about its meetings. The stream reader hands over one
 * record at a time, which is decoded as a server message, kept if it is an event with one of three
 * codes, and parsed before its line is added to one shared string. A record that fails one of
 * these steps adds nothing, while a failed read drops the whole text.
 */
#include "game/meetings/MeetingReplay.h"

#include <fmt/format.h>

#include "game/meetings/MeetingEvents.h"
#include "game/network/WireTypes.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/ReplayReader.h"

namespace game {

std::optional<std::string> FormatReplayMeetings(const std::string& path, const ReplaySummary& summary,
                                                std::string& error) {
    net::CustomTypeRegistry types;
    RegisterGameWireTypes(types);
    const net::Limits limits = net::ClientReceiveLimits();
    // The skip choice is tested first because it is not a player. An id without a name in the
    // summary still prints, as P7; with one it reads P7 (Ann).
    auto name = [&](int id) {
        if (id == kSkipVote) return std::string("skip");
        auto it = summary.names.find(id);
        return it == summary.names.end() ? fmt::format("P{}", id) : fmt::format("P{} ({})", id, it->second);
    };
    std::string out;
    // Times count from the summary's first moment: a record at 75.5 with firstAt at 70 prints 5.50
    // s.
    auto line = [&](const char* kind, double at, const std::string& text) {
        out += fmt::format("{} {:.2f} s: {}\n", kind, at - summary.firstAt, text);
    };
    const bool read = net::ReadReplayStream(
        path, nullptr,
        [&](net::ReplayRecord&& record) {
            net::DecodeContext ctx{limits, &types};
            net::ServerMessage message;
            // This leaves the callback for the one record only; lines already added stay.
            if (net::DecodeServerMessage(record.message, ctx, true, message) != net::DecodeError::None) return;
            const auto* event = std::get_if<net::EventMsg>(&message);
            if (!event) return;
            const net::Value& payload = event->payload.value;
            switch (static_cast<MeetingEventCode>(event->code)) {
                case MeetingEventCode::Opened:
                    // A body id of 0 means the button was used, so it is tested before a name is
                    // looked up. The ejected id below works the same way, with 0 for nobody.
                    if (auto m = MeetingState::FromPayload(payload))
                        line("MEETING", record.at, fmt::format("meeting {} called by {} ({})", m->number, name(m->caller),
                                                    m->body ? "body of " + name(m->body) : std::string("emergency button")));
                    break;
                case MeetingEventCode::VoteCast:
                    if (auto v = VoteCast::FromPayload(payload))
                        line("VOTE", record.at, fmt::format("meeting {}: {} votes {}", v->number, name(v->vote.voter),
                                                    name(v->vote.choice)));
                    break;
                case MeetingEventCode::Result:
                    if (auto r = MeetingResult::FromPayload(payload))
                        line("EJECT", record.at, fmt::format("meeting {}: {}", r->number,
                                                    r->ejected ? name(r->ejected) : std::string("nobody")));
                    break;
                default: break;
            }
        },
        error);
    if (!read) return std::nullopt;
    return out;
}

}  // namespace game
