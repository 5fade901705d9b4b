// The game server's hold of a room's movement tick: the unreliable copies for one receiver that
// arrive within a tick leave in one packet, at most the hold after the tick's first message; a
// tick every player of the room sent in leaves at once; a room whose ticks have one sender is not
// held; reliable messages never wait.
#include "Harness.h"

namespace net::test {
namespace {

struct TickRoom {
    Harness h;
    RoomClient* a;
    RoomClient* b;
    RoomClient* c;
    // When each event code reached cid, in the harness's time.
    std::map<uint8_t, double> arrivedAtC;
    explicit TickRoom(double holdSeconds) : h({2, 0, 0}, Config(holdSeconds)) {
        a = &h.Create("ann", "TICK");
        b = &h.Join("bob", "TICK");
        c = &h.Join("cid", "TICK");
        c->Callbacks().onEvent = [this](const ReceivedEvent& e) { arrivedAtC.emplace(e.code, h.Now()); };
        h.Run(0.2);
    }
    static ServerConfig Config(double holdSeconds) {
        ServerConfig config = Harness::DefaultConfig();
        config.relayHoldSeconds = holdSeconds;
        return config;
    }
    void Raise(RoomClient& from, uint8_t code, RoomClient& to, bool reliable) {
        RaiseEventOptions o;
        o.targets = std::vector<int32_t>{to.LocalPlayerNumber()};
        o.reliable = reliable;
        EXPECT_TRUE(from.RaiseEvent(code, Value(int32_t{code}), o));
        from.Flush();
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 0.0005)
            h.Step(0.0005);
    }
};

TEST(RelayTick, ATicksMovementForOneReceiverLeavesTogetherAndReliableNeverWaits) {
    struct Case {
        const char* what;
        double hold;
        bool together;
    };
    for (const Case& k : {Case{"held for the tick", 0.002, true}, Case{"no hold", 0.0, false}}) {
        SCOPED_TRACE(k.what);
        TickRoom room(k.hold);
        const double start = room.h.Now();
        room.Raise(*room.a, 1, *room.c, false);  // ann's movement, then a reliable event of hers
        room.Raise(*room.a, 3, *room.c, true);
        room.Run(0.001);
        room.Raise(*room.b, 2, *room.c, false);  // bob's movement a millisecond later
        room.Run(0.03);
        ASSERT_EQ(room.arrivedAtC.size(), 3u);
        const double first = room.arrivedAtC[1], second = room.arrivedAtC[2], reliable = room.arrivedAtC[3];
        EXPECT_EQ(first == second, k.together) << first - start << " s and " << second - start << " s";
        EXPECT_LT(reliable, first + 1e-9) << "the reliable event waited for the tick";
        // Two 2 ms wires, the hold at most, and a step or two of the test's clock.
        EXPECT_LE(first - start, 0.004 + k.hold + 0.0015);
    }
}

TEST(RelayTick, ATickEveryPlayerSentInLeavesWithoutWaitingForTheHold) {
    TickRoom room(0.05);  // a long hold: only a complete tick leaves early
    const double start = room.h.Now();
    room.Raise(*room.a, 1, *room.c, false);
    room.Raise(*room.b, 2, *room.c, false);
    room.Run(0.001);
    room.Raise(*room.c, 4, *room.a, false);  // the room's third player completes the tick
    room.Run(0.08);
    ASSERT_TRUE(room.arrivedAtC.count(1) && room.arrivedAtC.count(2));
    EXPECT_EQ(room.arrivedAtC[1], room.arrivedAtC[2]);
    EXPECT_LT(room.arrivedAtC[1] - start, 0.01);
    // A tick only two of the three send in waits for the whole hold.
    room.arrivedAtC.clear();
    const double later = room.h.Now();
    room.Raise(*room.a, 5, *room.c, false);
    room.Raise(*room.b, 6, *room.c, false);
    room.Run(0.08);
    ASSERT_TRUE(room.arrivedAtC.count(5));
    EXPECT_GE(room.arrivedAtC[5] - later, 0.05);
    // Lone senders' ticks are still held twice (a straggler after a gathered tick is no sign) and
    // then teach the room that nothing packs: the next lone sender's message goes at once.
    for (uint8_t code : {7, 8, 9}) {
        const double sent = room.h.Now();
        room.Raise(*room.a, code, *room.c, false);
        room.Run(0.08);
        ASSERT_TRUE(room.arrivedAtC.count(code));
        if (code != 9)
            EXPECT_GE(room.arrivedAtC[code] - sent, 0.05) << int(code);
        else
            EXPECT_LT(room.arrivedAtC[code] - sent, 0.01);
    }
}

}  // namespace
}  // namespace net::test
