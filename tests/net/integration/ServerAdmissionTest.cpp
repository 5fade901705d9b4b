// Connections before their hello cannot take the server's slots, and message rates follow the
// address: a wave of silent connections from many addresses leaves room for an honest player, and
// a peer that floods, is dropped and comes back is still held to its rate.
#include "RawPeer.h"

namespace net::test {
namespace {

TEST(ServerAdmission, APreHelloWaveFromManyAddressesLetsAnHonestPlayerIn) {
    ServerConfig config = Harness::DefaultConfig();
    Harness h({2, 0, 0}, config);
    // 128 addresses, 8 silent connections each, aimed at the region master: the table (256 places,
    // 8 per address) is full, but no address holds less than the newcomer's fair share.
    std::vector<std::unique_ptr<RawPeer>> wave;
    for (int i = 0; i < 128; ++i) {
        wave.push_back(std::make_unique<RawPeer>(h.Network()));
        for (int c = 0; c < 8; ++c)
            wave.back()->transport->Connect({"server", 5056});
    }
    size_t mostPending = 0;
    h.EveryStep([&] {
        for (auto& raw : wave)
            raw->Service(h);
        mostPending = std::max(mostPending, h.GetServer().PendingConnections());
    });
    h.Run(0.1);

    RoomClient& honest = h.NewClient();
    honest.Connect(h.Settings("honest"));
    ASSERT_TRUE(h.RunUntil([&] { return honest.State() == ClientState::ConnectedToMaster; }, 1))
        << "the honest player reached the master during the wave\n" << h.ServerLog();
    honest.CreateRoom("ALPHA", {});
    ASSERT_TRUE(h.RunUntil([&] { return honest.InRoom(); }, 1));

    // The master's table never grew past its places (the one more is the honest player's own
    // connection to the name server, a node with a table of its own).
    EXPECT_LE(mostPending, config.maxPending + 1);
    // Every silent connection is closed once its hello is overdue.
    h.Run(config.helloTimeoutSeconds + 0.5);
    for (auto& raw : wave)
        for (const auto& [peer, open] : raw->open)
            EXPECT_FALSE(open);
    std::string log = h.ServerLog();
    EXPECT_NE(log.find("the table of connections waiting for their hello is full"), std::string::npos) << log;
    EXPECT_NE(log.find("more in the last second: the table of connections"), std::string::npos)
        << "a wave is counted, not logged line by line";
    EXPECT_TRUE(honest.InRoom());
}

// An attacker in the victim's room raises as many events as it can, is dropped for flooding,
// reconnects from the same address and goes on, for `seconds`.
int FloodDropRejoin(Harness& h, RoomClient& attacker, int& drops, double seconds) {
    int sent = 0;
    attacker.Callbacks().onDisconnected = [&](DisconnectCause) { ++drops; };
    for (double t = 0; t < seconds; t += 0.01) {
        if (attacker.InRoom()) {
            for (int i = 0; i < 50; ++i, ++sent)
                attacker.RaiseEvent(1, Value(uint8_t{1}));
            attacker.Flush();
        } else if (attacker.State() == ClientState::Disconnected) {
            attacker.Connect(h.Settings("flooder"));
        } else if (attacker.State() == ClientState::ConnectedToMaster) {
            attacker.JoinRoom("ALPHA");
        }
        h.Step();
    }
    return sent;
}

TEST(ServerAdmission, AFloodDropRejoinLoopIsHeldToTheRate) {
    struct Case {
        const char* what;
        double cooldown;
    };
    // With a cool-down the address is refused after its drop; without one (nearly), the bucket it
    // left behind is what holds the next session to the rate.
    const Case cases[] = {{"cool-down after the drop", 10}, {"bucket carried to the next session", 0.2}};
    for (const Case& c : cases) {
        ServerConfig config = Harness::DefaultConfig();
        config.maxMessagesPerSecond = 100;
        config.floodCooldownSeconds = c.cooldown;
        Harness h({2, 0, 0}, config);
        RoomClient& victim = h.Create("victim", "ALPHA");
        int received = 0;
        victim.Callbacks().onEvent = [&](const ReceivedEvent&) { ++received; };
        RoomClient& attacker = h.NewClient();
        int drops = 0;
        const double seconds = 5;
        int sent = FloodDropRejoin(h, attacker, drops, seconds);
        h.Run(0.2);
        EXPECT_GE(drops, c.cooldown > seconds ? 1 : 2) << c.what << ": dropped, back, and dropped again";
        EXPECT_GT(sent, received) << c.what;
        // The rate over the whole loop plus one burst: a fresh burst per session would be many times it.
        double rate = config.maxMessagesPerSecond;
        EXPECT_LE(received, static_cast<int>(rate * seconds + 2 * rate)) << c.what;
        EXPECT_GT(received, static_cast<int>(rate)) << c.what << ": the first burst got through";
        if (c.cooldown > seconds) {
            EXPECT_NE(h.ServerLog().find("cooling down after flooding"), std::string::npos) << h.ServerLog();
        }
        EXPECT_TRUE(victim.InRoom());
    }
}

}  // namespace
}  // namespace net::test
