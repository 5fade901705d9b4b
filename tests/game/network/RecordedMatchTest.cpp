// A bot match recorded on its host (`crewfall --auto --headless --record`) before raised events
// were declared in the world's table, read back through that table: every event of the
// recording is declared and reads with its payload type, each payload written again is the same
// bytes, and the kills and winners come out as they were played.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/network/KillArbitration.h"
#include "game/network/NetworkRegistration.h"
#include "game/network/RaisedEvents.h"
#include "game/network/ReplaySummary.h"
#include "game/network/SessionEvents.h"
#include "game/network/WireTypes.h"
#include "net/client/ClientTypes.h"
#include "net/protocol/Limits.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/ReplayReader.h"
#include "net/protocol/ValueCodec.h"

namespace game {
namespace {

const std::string kRecording = std::string(CREWFALL_TEST_DATA) + "/bot-match.cfrp";

struct Recorded {
    std::uint8_t code = 0;
    std::int32_t sender = 0;
    double serverTime = 0;
    net::Value value;
    std::vector<std::uint8_t> raw;
};

std::vector<Recorded> RecordedEvents() {
    std::vector<Recorded> events;
    net::CustomTypeRegistry types;
    RegisterGameWireTypes(types);
    const net::Limits limits = net::ClientReceiveLimits();
    std::string error;
    const bool read = net::ReadReplayStream(
        kRecording, nullptr,
        [&](net::ReplayRecord&& record) {
            net::DecodeContext ctx{limits, &types};
            net::ServerMessage message;
            if (net::DecodeServerMessage(record.message, ctx, true, message) != net::DecodeError::None)
                return;
            if (const auto* e = std::get_if<net::EventMsg>(&message))
                events.push_back({e->code, e->sender, e->serverTime, e->payload.value,
                                  std::vector<std::uint8_t>(e->payload.raw.begin(), e->payload.raw.end())});
        },
        error);
    EXPECT_TRUE(read) << error;
    return events;
}

// The payload read with its declared type and written again.
template <class P>
std::optional<std::vector<std::uint8_t>> Rewritten(const net::Value& value) {
    std::optional<P> payload = P::FromPayload(value);
    if (!payload) return std::nullopt;
    return net::EncodeToBytes(payload->ToPayload());
}

TEST(RecordedMatch, EveryEventReadsWithItsTypeAndIsWrittenAgainByteForByte) {
    const std::vector<Recorded> events = RecordedEvents();
    ASSERT_GE(events.size(), 10u);
    using Rewrite = std::optional<std::vector<std::uint8_t>> (*)(const net::Value&);
    const std::map<std::uint8_t, Rewrite> rewrites = {
        {SpawnRequest::kCode, nullptr},  // no payload of its own
        {SpawnAnswer::kCode, &Rewritten<SpawnAnswer>},
        {KillRequest::kCode, &Rewritten<KillRequest>},
        {KillResponse::kCode, &Rewritten<KillResponse>},
        {FailedKill::kCode, &Rewritten<FailedKill>},
        {MatchStartEvent::kCode, &Rewritten<MatchStartEvent>},
        {MatchConfirmEvent::kCode, &Rewritten<MatchConfirmEvent>},
        {RematchEvent::kCode, &Rewritten<RematchEvent>},
        {WinnersEvent::kCode, &Rewritten<WinnersEvent>},
    };
    engine::World world;
    RegisterNetworkTypes(world);
    const RaisedEventTable& table = RaisedEventTable::Of(world);
    std::map<std::uint8_t, int> seen;
    for (const Recorded& e : events) {
        ++seen[e.code];
        EXPECT_TRUE(table.Declares(e.code)) << "event " << int(e.code);
        auto rewrite = rewrites.find(e.code);
        if (rewrite == rewrites.end() || !rewrite->second) continue;
        std::optional<std::vector<std::uint8_t>> again = rewrite->second(e.value);
        ASSERT_TRUE(again) << "event " << int(e.code) << " does not read";
        EXPECT_EQ(*again, e.raw) << "event " << int(e.code) << " is written differently";
    }
    // The match start, its confirmation, the eight kills and the winners are all in it.
    EXPECT_EQ(seen[KillResponse::kCode], 8);
    EXPECT_EQ(seen[WinnersEvent::kCode], 1);
    EXPECT_GE(seen[MatchConfirmEvent::kCode], 1);
}

TEST(RecordedMatch, TheTableGivesTheSameKillsAndWinnersAsWerePlayed) {
    // What the host logged while it played this match.
    const std::vector<std::pair<int, int>> played = {{108, 101}, {108, 1},   {109, 102}, {109, 104},
                                                     {108, 103}, {109, 105}, {109, 107}, {109, 106}};
    engine::World world;
    RegisterNetworkTypes(world);
    // The world's declarations, with handlers that write down what arrives.
    RaisedEventTable table;
    const EventRule* killRule = RaisedEventTable::Of(world).Rule(KillResponse::kCode);
    const EventRule* winnersRule = RaisedEventTable::Of(world).Rule(WinnersEvent::kCode);
    ASSERT_TRUE(killRule && winnersRule);
    std::vector<std::pair<int, int>> kills;
    std::vector<playerType> winners;
    table.Add<KillResponse>(
        *killRule, [&](const EventInfo&, const KillResponse& k) { kills.emplace_back(k.killer, k.target); });
    table.Add<WinnersEvent>(*winnersRule,
                            [&](const EventInfo&, const WinnersEvent& w) { winners.push_back(w.winners); });
    for (const Recorded& e : RecordedEvents()) {
        net::ReceivedEvent event{e.code, e.sender, e.serverTime, e.value};
        table.Dispatch(event, EventRoom{1, 0, true}, world.Logger());
    }
    EXPECT_EQ(kills, played);
    EXPECT_EQ(winners, std::vector<playerType>{playerType::Imposter});

    // The recording's own reading (crewfall --replay) agrees.
    std::string error;
    std::optional<ReplaySummary> summary = SummarizeReplayFile(kRecording, error);
    ASSERT_TRUE(summary) << error;
    ASSERT_EQ(summary->kills.size(), played.size());
    for (std::size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(std::make_pair(int(summary->kills[i].killer), int(summary->kills[i].victim)), played[i]);
    EXPECT_EQ(summary->winners, winners);
    EXPECT_EQ(summary->malformedEvents, 0u);
}

}  // namespace
}  // namespace game
