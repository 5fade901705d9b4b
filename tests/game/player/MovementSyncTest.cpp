// The owner's per-receiver send and queue periods and the receiving copy's replay, without a
// scene: fixed 20 ms steps, a scripted room clock.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "game/player/MovementAcceptance.h"
#include "game/player/MovementSync.h"

using namespace game;
using engine::Vector3;

namespace {
constexpr float kStep = 0.02f;

struct SenderRig {
    MovementSender sender;
    SyncRates rates;
    std::vector<SyncReceiver> receivers;
    std::vector<std::pair<std::int32_t, MovementMessage>> sent;
    double time = 0.0;
    int sends = 0;  // steps that reported a send (flushes)
    RoomTicks ticks;  // none: each receiver's own timer

    void Step(const Vector3& position, float yaw = 0.f, const Vector3& velocity = Vector3{0.f}) {
        time += kStep;
        if (sender.Step(NetworkedPlayerState(position, velocity, yaw, time), receivers, rates, kStep, 1.f,
                        time, 7,
                        [&](std::int32_t to, const MovementMessage& m) { sent.emplace_back(to, m); }, ticks))
            ++sends;
    }
};
}  // namespace

TEST(ClampRule, MinimumIsTestedFirst) {
    SyncRates defaults;  // constructor bounds: min 2 above max 0.1
    EXPECT_FLOAT_EQ(defaults.SendPeriod(10.f), 2.f);
    EXPECT_FLOAT_EQ(defaults.SendPeriod(30.f), 0.1f);
    EXPECT_FLOAT_EQ(defaults.QueuePeriod(1.f), 0.5f);
    EXPECT_FLOAT_EQ(defaults.QueuePeriod(6.f), 0.05f);
    // Ordered bounds behave as a plain clamp.
    EXPECT_FLOAT_EQ(ClampRule(0.5f, 0.1f, 1.f), 0.5f);
    EXPECT_FLOAT_EQ(ClampRule(0.01f, 0.1f, 1.f), 0.1f);
    EXPECT_FLOAT_EQ(ClampRule(5.f, 0.1f, 1.f), 1.f);
}

TEST(MovementSender, SendsEachReceiverAtItsOwnPeriod) {
    SenderRig rig;
    rig.rates = {0.02f, 0.1f, 1.f, 0.005f, 0.05f, 0.25f};  // shipped template bounds
    rig.receivers = {{1, false, 0.f}, {2, true, 5.f}, {3, true, 50.f}};
    for (int i = 0; i < 250; ++i)
        rig.Step({i * 0.05f, 0.f, 0.f}, 90.f, {2.5f, 0.f, 0.f});  // 5 s of walking
    std::map<std::int32_t, int> messages;
    for (auto& [to, m] : rig.sent) {
        ++messages[to];
        EXPECT_EQ(m.playerId, 7);
        EXPECT_EQ(m.deltas.front().PositionStep(), Vector3(0.f));  // first step is always zero
    }
    EXPECT_EQ(messages.count(1), 0u);  // own machine
    EXPECT_NEAR(messages[2], 50, 1);   // 0.1 s at 5 m
    EXPECT_NEAR(messages[3], 5, 1);    // 1 s at 50 m
    // The near one carries about two samples a message, the far one about four.
    const MovementMessage& far =
        std::find_if(rig.sent.rbegin(), rig.sent.rend(), [](auto& e) { return e.first == 3; })->second;
    EXPECT_NEAR(far.deltas.size(), 4u, 1u);
}

TEST(MovementSender, IdlePlayerSendsNothingAfterItsFirstState) {
    SenderRig rig;
    rig.receivers = {{1, true, 10.f}, {2, false, 0.f}};
    for (int i = 0; i < 500; ++i)
        rig.Step({3.f, 0.f, 4.f});
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].second.deltas.size(), 1u);
    EXPECT_FLOAT_EQ(rig.sent[0].second.current.Position.z, 4.f);
    // Later sends found empty queues: flushed, but no message.
    EXPECT_GT(rig.sends, 1);
}

TEST(MovementSender, SendWithEmptyQueueAlsoSkipsThatStepsQueueing) {
    SenderRig rig;
    rig.rates = {0.f, 0.02f, 0.02f, 0.f, 0.02f, 0.02f};  // a send and a queue slot every step
    rig.receivers = {{1, true, 1.f}};
    rig.Step({0, 0, 0});  // timer 1 -> 0: send finds an empty queue, nothing is queued
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_TRUE(rig.sender.Targets()[0].StatesQueue.empty());
    EXPECT_TRUE(rig.sender.Targets()[0].New);
    rig.Step({0, 0, 0});  // queue is empty again at the send: skipped, still new
    EXPECT_TRUE(rig.sender.Targets()[0].New);
}

TEST(MovementSender, GrowingRoomRebuildsEveryReceiver) {
    SenderRig rig;
    rig.receivers = {{1, true, 10.f}, {2, false, 0.f}};
    for (int i = 0; i < 200; ++i)
        rig.Step({1.f, 0.f, 1.f});
    EXPECT_FALSE(rig.sender.Targets()[0].New);
    rig.sent.clear();
    rig.receivers.push_back({3, true, 10.f});
    rig.Step({1.f, 0.f, 1.f});
    ASSERT_EQ(rig.sender.Targets().size(), 3u);
    // Fresh bookkeeping for all: the standing player's state is queued for both again.
    EXPECT_FALSE(rig.sender.Targets()[0].New);
    EXPECT_EQ(rig.sender.Targets()[0].StatesQueue.size(), 1u);
    EXPECT_EQ(rig.sender.Targets()[2].StatesQueue.size(), 1u);
    EXPECT_TRUE(rig.sender.Targets()[1].New);  // own machine: untouched
    for (int i = 0; i < 200; ++i)
        rig.Step({1.f, 0.f, 1.f});
    EXPECT_EQ(rig.sent.size(), 2u);
}

TEST(MovementSender, HostDistanceIsTheCallersQuarter) {
    // The sender takes the weighted distance as given; a quartered 40 m host reads as 10 m.
    SyncRates rates{0.02f, 0.1f, 1.f, 0.005f, 0.05f, 0.25f};
    EXPECT_FLOAT_EQ(rates.SendPeriod(40.f * 0.25f), 0.2f);
}

TEST(MovementSender, BroadcastDropsQueuedSamples) {
    SenderRig rig;
    rig.receivers = {{1, true, 50.f}};
    for (int i = 0; i < 10; ++i)
        rig.Step({i * 0.1f, 0, 0});
    EXPECT_FALSE(rig.sender.Targets()[0].StatesQueue.empty());
    rig.sender.Broadcast(NetworkedPlayerState({20, 0, 20}, 45.f, rig.time));
    EXPECT_TRUE(rig.sender.Targets()[0].StatesQueue.empty());
    EXPECT_EQ(rig.sender.State().Position, rig.sender.PrevState().Position);
}

TEST(MovementPayloads, RoundTripAndRefuseMalformed) {
    MovementMessage m{4,
                      {MovementDelta(), MovementDelta()},
                      NetworkedPlayerState({1, 2, 3}, 10.f, 0),
                      NetworkedPlayerState({4, 5, 6}, 20.f, 0),
                      12.5};
    auto back = MovementMessage::FromPayload(m.ToPayload());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->playerId, 4);
    EXPECT_EQ(back->deltas.size(), 2u);
    EXPECT_FLOAT_EQ(back->current.Position.y, 5.f);
    EXPECT_DOUBLE_EQ(back->sendTime, 12.5);
    EXPECT_EQ(MovementEventPlayerId(m.ToPayload()), 4);

    net::ObjectArray bad = *m.ToPayload().TryGet<net::ObjectArray>();
    bad[2] = net::Value(net::ByteArray{1, 2, 3});
    EXPECT_FALSE(MovementMessage::FromPayload(net::Value(bad)));
    EXPECT_FALSE(MovementMessage::FromPayload(net::Value(std::int32_t{4})));
    EXPECT_FALSE(MovementEventPlayerId(net::Value(std::int32_t{4})));

    PositionBroadcast b{9, {1, 2, 3}, 270.f, 3.0};
    auto bb = PositionBroadcast::FromPayload(b.ToPayload());
    ASSERT_TRUE(bb);
    EXPECT_EQ(bb->position, Vector3(1, 2, 3));
    EXPECT_FALSE(PositionBroadcast::FromPayload(net::Value(net::ObjectArray{net::Value(std::uint8_t{9})})));
}

TEST(MovementReplay, WalksFirstStateStepsThenOwnersState) {
    // The owner moved 0 -> 0.5 -> 1.0 m in x over two queued samples, and stood at 1.2 m when sending.
    const NetworkedPlayerState q0({0, 0, 0}, 0.f, 10.0), q1({0.5f, 0, 0}, 90.f, 10.1),
        q2({1.f, 0, 0}, 180.f, 10.2);
    MovementMessage m{1,
                      {MovementDelta(q0, q0), MovementDelta(q0, q1), MovementDelta(q1, q2)},
                      q0,
                      NetworkedPlayerState({1.2f, 0, 0}, 180.f, 10.3),
                      10.3};
    MovementReplay replay;
    replay.Reset(NetworkedPlayerState({5, 0, 5}, 0.f, 0.0));
    replay.Receive(m, 10.4);
    EXPECT_NEAR(replay.Lag(), 0.1, 1e-9);
    EXPECT_EQ(replay.QueueIndex(), 0);
    EXPECT_EQ(replay.PrevState().Position, Vector3(0.f));
    EXPECT_DOUBLE_EQ(replay.State().TimeStamp, 10.3);  // stamped with the send time
    EXPECT_NEAR(replay.LerpTime(10.4), 0.2f, 1e-5f);
    replay.Advance();
    EXPECT_NEAR(replay.State().Position.x, 0.5f, 0.011f);
    EXPECT_NEAR(replay.State().Rotation, 90.f, 1.5f);
    replay.Advance();
    EXPECT_NEAR(replay.State().Position.x, 1.f, 0.021f);
    replay.Advance();  // the owner's state at sending, reached at once
    EXPECT_FLOAT_EQ(replay.State().Position.x, 1.2f);
    EXPECT_EQ(replay.State().TimeStamp, 0.0);
    EXPECT_GE(replay.LerpTime(10.5), 1.f);
    replay.Advance();  // stays there until the next message
    EXPECT_FLOAT_EQ(replay.State().Position.x, 1.2f);
}

TEST(MovementReplay, NewMessageReplacesTheReplayAndTeleportClearsIt) {
    MovementReplay replay;
    replay.Reset(NetworkedPlayerState({2, 0, 2}, 0.f, 0.0));
    EXPECT_EQ(replay.State().Position, Vector3(2, 0, 2));  // before any message: the spawn pose
    const NetworkedPlayerState s({0, 0, 0}, 0.f, 0);
    MovementMessage m{1, {MovementDelta(s, s), MovementDelta(s, s), MovementDelta(s, s)}, s, s, 1.0};
    replay.Receive(m, 1.1);
    replay.Teleport({30, 1, 30}, 45.f, 2.0);
    EXPECT_EQ(replay.QueueSize(), 0u);
    EXPECT_EQ(replay.State().Position, Vector3(30, 1, 30));
    EXPECT_EQ(replay.PrevState().Position, Vector3(30, 1, 30));
    replay.Advance();
    EXPECT_EQ(replay.State().Position, Vector3(30, 1, 30));
}

TEST(MovementSender, AStopBetweenQueueSlotsIsStillSentAndTravelsReliably) {
    SenderRig rig;
    rig.receivers = {{1, true, 50.f}};
    rig.rates = {0.02f, 0.1f, 1.f, 0.004f, 0.05f, 0.12f};
    for (int i = 0; i < 150; ++i)
        rig.Step({i * 0.05f, 0, 0}, 90.f, {2.5f, 0, 0});
    for (int i = 0; i < 150; ++i)
        rig.Step({7.45f, 0, 0}, 90.f, {0, 0, 0});
    ASSERT_GE(rig.sent.size(), 3u);
    // Messages sent while walking go unreliably; those that find the player standing do not.
    for (const auto& [to, m] : rig.sent)
        EXPECT_EQ(m.atRest, m.current.Velocity.x == 0.f) << m.sendTime;
    EXPECT_FALSE(rig.sent.front().second.atRest);
    EXPECT_TRUE(rig.sent.back().second.atRest);
    EXPECT_FLOAT_EQ(rig.sent.back().second.current.Position.x, 7.45f);
}

TEST(MovementReplay, OlderMessagesThanThePlayedOneAreIgnored) {
    const NetworkedPlayerState a({1, 0, 0}, 0.f, 0), b({2, 0, 0}, 0.f, 0);
    MovementReplay replay;
    EXPECT_TRUE(replay.Receive({1, {MovementDelta(b, b)}, b, b, 5.0}, 5.1));
    EXPECT_FALSE(replay.Receive({1, {MovementDelta(a, a)}, a, a, 4.0}, 5.2));  // a late resend
    replay.Advance();
    EXPECT_FLOAT_EQ(replay.State().Position.x, 2.f);
    replay.Teleport({9, 0, 9}, 0.f, 6.0, 6.0);
    EXPECT_FALSE(replay.Receive({1, {MovementDelta(b, b)}, b, b, 5.5}, 6.1));  // sent before the teleport
    EXPECT_EQ(replay.State().Position, Vector3(9, 0, 9));
}

TEST(MovementSender, ChangesAreJudgedAgainstTheLastQueuedState) {
    // A step's change that is over before the next queue slot still reaches the receiver.
    SenderRig rig;
    rig.receivers = {{1, true, 50.f}};
    rig.rates = {0.02f, 0.1f, 1.f, 0.004f, 0.05f, 0.12f};  // queue slot every 6 steps
    for (int i = 0; i < 62; ++i)
        rig.Step({0, 0, 0});
    rig.Step({0.3f, 0, 0});  // a single nudge between slots
    for (int i = 0; i < 100; ++i)
        rig.Step({0.3f, 0, 0});
    ASSERT_FALSE(rig.sent.empty());
    EXPECT_FLOAT_EQ(rig.sent.back().second.current.Position.x, 0.3f);
    EXPECT_FLOAT_EQ(rig.sent.back().second.first.Position.x, 0.3f);
}

// The host's reach rule for a guest at 4 m/s, last seen at the origin at time 10: within
// 4 × 1.25 × (elapsed, at most 3 s, + 0.5 s) + 1.5 m flat, and 20 m/s × that + 3 m up or down.
TEST(MovementAcceptance, TakesWhatTheCharacterCanReachAndRefusesTheRest) {
    using engine::Vector3;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Vector3> path;
        double at;
        bool accepted;
    };
    const Case cases[] = {
        {"a walk of a tenth of a second", {{0.2f, 0.f, 0.f}, {0.4f, 0.f, 0.f}}, 10.1, true},
        {"the edge of the reach", {{5.f * 0.6f + 1.5f - 0.01f, 0.f, 0.f}}, 10.1, true},
        {"just past it", {{5.f * 0.6f + 1.5f + 0.01f, 0.f, 0.f}}, 10.1, false},
        {"a 40 m jump", {{0.f, 0.f, 40.f}}, 10.1, false},
        {"a path that goes far and comes back", {{0.5f, 0.f, 0.f}, {0.f, 0.f, 40.f}, {0.6f, 0.f, 0.f}}, 10.1, false},
        {"a long rest buys three seconds only", {{0.f, 0.f, 5.f * 3.5f + 1.5f + 0.5f}}, 70.0, false},
        {"a fall", {{0.f, -12.f, 0.f}}, 10.5, true},
        {"a climb no fall check makes", {{0.f, 30.f, 0.f}}, 10.5, false},
        {"not a number", {{nan, 0.f, 0.f}}, 10.1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::MovementAcceptance a;
        a.Reset({0.f, 0.f, 0.f}, 10.0);
        EXPECT_EQ(a.Accept(c.path, 4.f, c.at), c.accepted);
        // A refused move leaves the accepted position as it was; a taken one ends the path.
        EXPECT_EQ(a.Position(), c.accepted ? c.path.back() : Vector3(0.f));
    }
}

TEST(MovementAcceptance, PlacesTheHostOpensAreTakenUntilTheyClose) {
    using engine::Vector3;
    using Grant = game::MovementAcceptance::Grant;
    game::MovementAcceptance a;
    a.Reset({0.f, 0.f, 0.f}, 0.0);
    a.Allow(Grant::Place, {30.f, 0.f, 0.f}, 1.0, 6.0);
    a.Allow(Grant::Return, {0.f, 0.f, 0.f}, 1.0, 1e9);
    const std::vector<Vector3> in{{0.2f, 0.f, 0.f}, {30.f, 0.f, 0.f}}, out{{0.f, 0.f, 0.f}};
    EXPECT_TRUE(a.Accept(in, 4.f, 1.5));
    EXPECT_TRUE(a.Accept(out, 4.f, 60.0)) << "the way back stays open while the player hides";
    EXPECT_FALSE(a.Accept(std::vector<Vector3>{{30.f, 0.f, 0.f}}, 4.f, 61.0)) << "the spot closed after 5 s";
    // Corrections are spaced out while stale messages keep coming.
    EXPECT_TRUE(a.CorrectionDue(61.0));
    EXPECT_FALSE(a.CorrectionDue(61.1));
    EXPECT_TRUE(a.CorrectionDue(61.3));
}

TEST(MovementSender, MachinesOfOneRoomSendOnTheRoomsTicks) {
    // Two owners whose physics steps fall at different moments of the room's clock, each sending
    // to a near and a far receiver: all their sends fall within one step after the same ticks.
    const RoomTicks ticks = RoomTicks::For("Room 7", 9.0, 1.f);
    ASSERT_NEAR(ticks.period, 1.0 / 9, 1e-12);
    EXPECT_EQ(RoomTicks::For("Room 7", 9.0, 1.f).phase, ticks.phase) << "every machine draws the same phase";
    EXPECT_NE(RoomTicks::For("Room 8", 9.0, 1.f).phase, ticks.phase);
    EXPECT_EQ(RoomTicks::For("Room 7", 9.0, 0.f).period, 0.0) << "a zero multiplier sends nothing";
    EXPECT_NEAR(RoomTicks::For("Room 7", 9.0, 0.5f).period, 2.0 / 9, 1e-12) << "the lobby's half rate";

    std::map<std::int32_t, std::set<std::int64_t>> ticksUsed[2];
    for (int owner = 0; owner < 2; ++owner) {
        SenderRig rig;
        rig.ticks = ticks;
        rig.time = 100.0 + owner * 0.0137;
        rig.rates = {0.02f, 0.1f, 1.f, 0.004f, 0.05f, 0.12f};  // shipped template bounds
        rig.receivers = {{1, true, 5.f}, {2, false, 0.f}, {3, true, 50.f}};
        for (int i = 0; i < 500; ++i)
            rig.Step({i * 0.05f, 0.f, 0.f}, 90.f, {2.5f, 0.f, 0.f});  // 10 s of walking
        for (const auto& [to, m] : rig.sent) {
            const double since = m.sendTime - ticks.phase - ticks.Index(m.sendTime) * ticks.period;
            EXPECT_LT(since, kStep + 1e-9) << "sent " << since << " s after its tick";
            ticksUsed[owner][to].insert(ticks.Index(m.sendTime));
        }
        EXPECT_NEAR(ticksUsed[owner][1].size(), 90u, 1u);  // every tick for the near one
        EXPECT_NEAR(ticksUsed[owner][3].size(), 10u, 1u);  // every ninth for the far one (1 s)
    }
    EXPECT_EQ(ticksUsed[0][1], ticksUsed[1][1]);
    EXPECT_EQ(ticksUsed[0][3], ticksUsed[1][3]);
}
