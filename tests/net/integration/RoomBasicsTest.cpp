// Connecting through the name server, regions, rooms and their players, and the host.
#include "Harness.h"

namespace net::test {
namespace {

TEST(RoomService, ConnectsThroughNameServerAndMeasuresRegions) {
    Harness h({5, 0, 0});
    RoomClient& main = h.Online("ann");
    EXPECT_EQ(main.CurrentRegion(), "eu");
    EXPECT_EQ(main.Regions().size(), 2u);

    // The region-measuring connection stays on the name server and pings every region.
    RoomClient& balancing = h.NewClient();
    std::string best;
    balancing.Callbacks().onRegionListReceived = [&](const std::vector<RegionInfo>&) {
        balancing.PingRegions();
    };
    balancing.Callbacks().onRegionsPinged = [&](const std::string& code) { best = code; };
    AppSettings settings = h.Settings("balancer");
    settings.fixedRegion.clear();
    ASSERT_TRUE(balancing.ConnectToNameServer(settings));
    ASSERT_TRUE(h.RunUntil([&] { return balancing.RegionsPinged(); }));
    EXPECT_EQ(balancing.State(), ClientState::ConnectedToNameServer);
    EXPECT_FALSE(best.empty());
    for (const RegionInfo& r : balancing.Regions()) {
        EXPECT_TRUE(r.pinged) << r.code;
        EXPECT_NEAR(r.pingMs, 10, 10) << r.code;  // two 5 ms hops, measured in 10 ms steps
    }

    // Without a fixed region the client pings and connects to the best one by itself.
    RoomClient& automatic = h.NewClient();
    automatic.Connect(settings);
    ASSERT_TRUE(h.RunUntil([&] { return automatic.State() == ClientState::ConnectedToMaster; }));
    EXPECT_FALSE(automatic.CurrentRegion().empty());

    // An unknown fixed region is reported, not hung on.
    RoomClient& lost = h.NewClient();
    DisconnectCause cause = DisconnectCause::None;
    lost.Callbacks().onDisconnected = [&](DisconnectCause c) { cause = c; };
    settings.fixedRegion = "mars";
    lost.Connect(settings);
    ASSERT_TRUE(h.RunUntil([&] { return cause != DisconnectCause::None; }));
    EXPECT_EQ(cause, DisconnectCause::InvalidRegion);
}

TEST(RoomService, PlayersAreNumberedAndTheLowestBecomesHost) {
    Harness h;
    RoomOptions options;
    options.maxPlayers = 4;
    RoomClient& a = h.Create("ann", "ALPHA", options);
    RoomClient& b = h.Join("bob", "ALPHA");
    std::vector<std::string> entered;
    b.Callbacks().onPlayerEntered = [&](const RoomPlayer& p) { entered.push_back(p.nickname); };
    RoomClient& c = h.Join("cid", "ALPHA");
    h.Run(0.1);
    EXPECT_EQ(a.LocalPlayerNumber(), 1);
    EXPECT_EQ(b.LocalPlayerNumber(), 2);
    EXPECT_EQ(c.LocalPlayerNumber(), 3);
    EXPECT_EQ(entered, std::vector<std::string>{"cid"});
    EXPECT_TRUE(a.IsHost());
    EXPECT_EQ(c.CurrentRoom()->players.size(), 3u);
    EXPECT_EQ(c.CurrentRoom()->players.at(1).nickname, "ann");
    EXPECT_EQ(c.CurrentRoom()->maxPlayers, 4);

    int hostChanged = 0;
    std::vector<int> left;
    for (RoomClient* x : {&b, &c}) {
        x->Callbacks().onHostChanged = [&](const RoomPlayer& p) { hostChanged = p.number; };
        x->Callbacks().onPlayerLeft = [&](const RoomPlayer& p) { left.push_back(p.number); };
    }
    a.Disconnect();  // the host drops: removed at once, the lowest remaining number takes over
    ASSERT_TRUE(h.RunUntil([&] { return left.size() == 2; }));
    EXPECT_EQ(hostChanged, 2);
    EXPECT_TRUE(b.IsHost());
    EXPECT_FALSE(c.IsHost());
    EXPECT_EQ(c.HostNumber(), 2);
    EXPECT_EQ(c.CurrentRoom()->players.size(), 2u);

    // A newcomer takes the lowest free number, which is not the host's: events for the host
    // still reach the host.
    RoomClient& d = h.Join("dan", "ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return d.InRoom(); }));
    EXPECT_EQ(d.LocalPlayerNumber(), 1);
    EXPECT_EQ(d.HostNumber(), 2);
    std::vector<std::string> gotHostEvent;
    for (RoomClient* x : {&b, &c, &d})
        x->Callbacks().onEvent = [&, x](const ReceivedEvent&) { gotHostEvent.push_back(x->Settings().nickname); };
    RaiseEventOptions toHost;
    toHost.receivers = ReceiverGroup::MasterClient;
    c.RaiseEvent(42, Value(int32_t{1}), toHost);
    c.Flush();
    h.Run(0.2);
    EXPECT_EQ(gotHostEvent, std::vector<std::string>{"bob"});
    d.LeaveRoom();
    h.Run(0.1);

    // Leaving takes a client back to the master; the last one out closes the room.
    bool leftRoom = false;
    b.Callbacks().onLeftRoom = [&] { leftRoom = true; };
    b.LeaveRoom();
    c.LeaveRoom();
    ASSERT_TRUE(h.RunUntil([&] {
        return leftRoom && b.State() == ClientState::ConnectedToMaster &&
               c.State() == ClientState::ConnectedToMaster;
    }));
    h.Run(0.1);
    EXPECT_EQ(h.GetServer().LiveRooms(), 0u);
}

}  // namespace
}  // namespace net::test
