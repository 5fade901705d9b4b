// The flood limit tells a busy host from a flooder: a host moving a dozen bots sends one movement
// message per bot to each other player, far over the plain rate, and keeps playing; a peer that
// floods with one object, or with more objects than a room has seats, is still dropped.
#include "Harness.h"

namespace net::test {
namespace {

struct Streamer {
    int ownObjects = 0;   // player objects of its own
    int roomObjects = 0;  // bots: room objects, so the streamer is the host
    double messagesPerSecond = 0;
};

// A room of `players`; player 1 (the host) or player 2 creates the objects and then sends one
// unreliable event per object to each other player, in bursts ten times a second as the game's
// movement ticks do. Returns whether the streamer was dropped; `delivered` counts what player 3 got.
bool StreamerDropped(const Streamer& streamer, int players, bool host, int& delivered, std::string& log) {
    Harness h;
    std::vector<RoomClient*> room{&h.Create("p1", "FLOOD")};
    for (int i = 2; i <= players; ++i)
        room.push_back(&h.Join("p" + std::to_string(i), "FLOOD"));
    RoomClient& sender = *room[host ? 0 : 1];
    delivered = 0;
    room[2]->Callbacks().onEvent = [&](const ReceivedEvent&) { ++delivered; };
    for (int i = 0; i < streamer.ownObjects; ++i)
        EXPECT_NE(sender.Instantiate("Player", {}, {0, 0, 0, 1}, 0, {}), 0);
    for (int i = 0; i < streamer.roomObjects; ++i)
        EXPECT_NE(sender.Instantiate("Bot", {}, {0, 0, 0, 1}, 0, {}, true), 0);
    h.Run(0.2);

    std::vector<int32_t> receivers;
    for (RoomClient* c : room)
        if (c != &sender) receivers.push_back(c->LocalPlayerNumber());
    const Value payload(ObjectArray{Value(uint8_t{1}), Value(ByteArray(20, 7)), Value(0.0)});
    const int perTick = static_cast<int>(streamer.messagesPerSecond / 10);
    for (int tick = 0; tick < 40 && sender.InRoom(); ++tick) {
        for (int m = 0; m < perTick; ++m) {
            RaiseEventOptions options;
            options.targets = std::vector<int32_t>{receivers[m % receivers.size()]};
            options.reliable = false;
            sender.RaiseEvent(9, payload, options);
        }
        h.Run(0.1);
    }
    h.Run(0.2);
    log = h.ServerLog();
    return !sender.InRoom();
}

TEST(FloodRule, HostStreamingTwelveBotsToElevenPlayersIsNeverDropped) {
    // Its own player and 12 bots, each moved to 11 receivers 10 times a second: 1,430 messages/s.
    int delivered = 0;
    std::string log;
    EXPECT_FALSE(StreamerDropped({1, 12, 13 * 11 * 10}, 12, true, delivered, log)) << log;
    EXPECT_EQ(log.find("flooding"), std::string::npos) << log;
    // Player 3 is one of 11 receivers of 143 messages a tick for 40 ticks.
    EXPECT_GE(delivered, 40 * 13);
}

TEST(FloodRule, FloodersAreStillDropped) {
    struct Case {
        const char* what;
        Streamer streamer;
        bool host;
    };
    const Case cases[] = {
        {"a guest with one object, ten times its stream", {1, 0, 1100}, false},
        {"a guest with no object at all", {0, 0, 1000}, false},
        // Objects beyond the room's seats buy nothing: 200 bots flood like 16.
        {"a host with 200 bots, far past what 16 would stream", {0, 200, 8000}, true},
    };
    for (const Case& c : cases) {
        int delivered = 0;
        std::string log;
        EXPECT_TRUE(StreamerDropped(c.streamer, 12, c.host, delivered, log)) << c.what;
        EXPECT_NE(log.find("flooding"), std::string::npos) << c.what << "\n" << log;
    }
}

}  // namespace
}  // namespace net::test
