// The client's own machinery: the pausable incoming queue, the shared clock, send rate and flush,
// the serialization tick, network simulation and traffic statistics.
#include <spdlog/sinks/null_sink.h>

#include "Harness.h"

namespace net::test {
namespace {

TEST(ClientQueue, PausedIncomingQueueHoldsMessagesUntilResumed) {
    Harness h;
    RoomClient& host = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    // One list for all three callbacks, so the order between different kinds of message can be
    // checked as well.
    std::vector<std::string> seen;
    bob.Callbacks().onEvent = [&](const ReceivedEvent& e) {
        seen.push_back("event " + std::to_string(e.code));
    };
    bob.Callbacks().onRoomPropertiesUpdate = [&](const PropertyTable&) { seen.push_back("properties"); };
    bob.Callbacks().onPlayerEntered = [&](const RoomPlayer& p) { seen.push_back("entered " + p.nickname); };

    bob.SetIncomingPaused(true);  // the scene is changing
    host.RaiseEvent(7, Value(1.0));
    host.SetRoomProperties({{"MS", Value(2.0)}});
    host.RaiseEvent(8, Value(true));
    // Join steps the harness until cid is in the room, and bob is serviced during those steps too,
    // so the queue is filling while the clock runs.
    h.Join("cid", "ALPHA");
    h.Run(0.5);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(bob.CurrentRoom()->properties.Find("MS"), nullptr) << "held messages change nothing yet";
    // Two events, one property change and one join make four; other traffic may add to them.
    EXPECT_GE(bob.HeldMessages(), 4u);
    EXPECT_EQ(bob.CurrentRoom()->players.size(), 2u);

    bob.SetIncomingPaused(false);
    // A single step must release the whole backlog, in the order it arrived.
    h.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"event 7", "properties", "event 8", "entered cid"}));
    EXPECT_EQ(bob.HeldMessages(), 0u);
}

TEST(ClientClock, AgreesAcrossClientsWithinMilliseconds) {
    Harness h({20, 4, 0});  // 20 ms each way with up to 4 ms jitter
    RoomClient& a = h.Create("ann", "ALPHA");
    RoomClient& b = h.Join("bob", "ALPHA");
    RoomClient& c = h.Join("cid", "ALPHA");
    h.Run(3);
    for (RoomClient* x : {&a, &b, &c}) {
        // The harness clock is the server's clock.
        EXPECT_NEAR(x->ServerTime(), h.Now(), 0.006) << x->LocalPlayerNumber();
        // 40 to 48 ms on the wire, seen in 10 ms steps on both ends.
        EXPECT_NEAR(x->RoundTripTimeMs(), 55, 15);
    }
    // Stricter than the loop above: two clients each 6 ms off in opposite directions would pass
    // there but lie 12 ms apart here.
    EXPECT_NEAR(a.ServerTime(), c.ServerTime(), 0.006);
}

// Hands the in-memory network the shared clock while the server above it runs on its own.
class ShiftedClock : public Transport {
public:
    ShiftedClock(std::unique_ptr<Transport> inner, double shift) : inner_(std::move(inner)), shift_(shift) {}
    std::optional<PeerId> Connect(const Address& a) override { return inner_->Connect(a); }
    bool Send(PeerId p, Channel c, std::span<const uint8_t> d) override { return inner_->Send(p, c, d); }
    void Disconnect(PeerId p) override { inner_->Disconnect(p); }
    void Service(double now, TransportHandler& h, int wait) override {
        // The server above passes its own time, 500 s ahead in this test, while the network runs
        // on harness time. With the harness at 2.0 the server passes 502.0 and the network gets
        // 2.0, the same clock its client ends use.
        inner_->Service(now - shift_, h, wait);
    }
    Address LocalAddress() const override { return inner_->LocalAddress(); }
    std::string PeerHost(PeerId p) const override { return inner_->PeerHost(p); }
    PeerStats Stats(PeerId p) const override { return inner_->Stats(p); }
    size_t QueuedBytes(PeerId p) const override { return inner_->QueuedBytes(p); }

private:
    std::unique_ptr<Transport> inner_;
    double shift_;
};

TEST(ClientClock, FollowsTheServerItTalksTo) {
    // A second service whose clock runs 500 s ahead of the first one's.
    Harness h;
    ServerConfig config = Harness::DefaultConfig();
    // Both services share one in-memory network and the same region ports, so a different host
    // name keeps their addresses apart.
    config.host = "elsewhere";
    Server ahead(
        config, [&](const Address& a) { return std::make_unique<ShiftedClock>(h.Network().Listen(a), 500); },
        std::make_shared<spdlog::logger>("ahead", std::make_shared<spdlog::sinks::null_sink_mt>()));
    ASSERT_TRUE(ahead.Start());
    RoomClient& c = h.Online("ann");
    h.Run(1);
    // Establishes that the client follows the first server's clock, so the later check proves a
    // real switch of 500 s.
    EXPECT_NEAR(c.ServerTime(), h.Now(), 0.01);
    c.Disconnect();
    AppSettings settings = h.Settings("ann");
    settings.nameServer = ahead.NameServerAddress();
    c.Connect(settings);
    // The harness steps only its own server, so the second one is stepped by hand and helpers such
    // as Online cannot be used here. 300 steps of 10 ms give the client 3 s to connect and settle
    // its clock.
    for (int i = 0; i < 300; ++i) {
        h.Step();
        ahead.Step(h.Now() + 500);
    }
    EXPECT_EQ(c.State(), ClientState::ConnectedToMaster);
    EXPECT_NEAR(c.ServerTime(), h.Now() + 500, 0.01);
}

TEST(ClientSending, SendRateBatchesUntilTheTickOrAFlush) {
    Harness h;
    RoomClient& a = h.Create("ann", "ALPHA");
    RoomClient& b = h.Join("bob", "ALPHA");
    int received = 0;
    b.Callbacks().onEvent = [&](const ReceivedEvent&) { ++received; };
    // Two sends a second means a tick every 0.5 s; each 0.6 s run below is therefore long enough
    // to contain one.
    a.SetSendRate(2);
    h.Run(0.6);  // let the slower tick take over
    a.RaiseEvent(9, Value(uint8_t{1}));
    h.Run(0.05);
    // Taken before the tick is due: a nonzero count would mean the event left without waiting.
    int beforeTick = received;
    h.Run(0.6);
    EXPECT_EQ(beforeTick, 0);
    EXPECT_EQ(received, 1);
    a.RaiseEvent(9, Value(uint8_t{2}));
    a.Flush();  // time-critical: out at once
    h.Run(0.05);
    EXPECT_EQ(received, 2);

    int ticks = 0;
    a.SetSerializationRate(5);
    a.Callbacks().onSerialize = [&] { ++ticks; };
    h.Run(1.0);
    // Five a second for one second, give or take one because the run may start anywhere within an
    // interval.
    EXPECT_NEAR(ticks, 5, 1);
}

TEST(ClientSimulation, LagDelaysLossDropsOnlyUnreliableAndStatsCount) {
    Harness h;
    RoomClient& a = h.Create("ann", "ALPHA");
    RoomClient& b = h.Join("bob", "ALPHA");
    std::vector<std::pair<uint8_t, double>> got;
    b.Callbacks().onEvent = [&](const ReceivedEvent& e) { got.emplace_back(e.code, h.Now()); };
    b.SetTrafficStatsEnabled(true);
    b.ResetTrafficStats();
    // The first number is the delay in milliseconds, checked below as 0.15 s; the last is the loss
    // in percent. Only bob's incoming side is affected.
    b.SimulationSettings().incoming = {150, 0, 0};
    b.SetNetworkSimulation(true);
    a.RaiseEvent(1, Value());
    a.Flush();
    double sentAt = h.Now();
    ASSERT_TRUE(h.RunUntil([&] { return !got.empty(); }));
    EXPECT_GE(got[0].second - sentAt, 0.15);

    b.SimulationSettings().incoming = {0, 0, 100};  // everything lost
    // Drops event 1, which would fail the check below that only code 3 arrives.
    got.clear();
    for (int i = 0; i < 5; ++i) {
        a.RaiseEvent(2, Value(),
                     RaiseEventOptions{ReceiverGroup::Others, std::nullopt, EventCaching::DoNotCache, false});
        a.RaiseEvent(3, Value());
        a.Flush();
        h.Run(0.05);
    }
    // Reliable events come late under total loss, so they get extra time after the last one was
    // sent.
    h.Run(1.5);
    int reliable = 0;
    for (auto& [code, at] : got) {
        EXPECT_EQ(code, 3) << "unreliable traffic is lost, reliable is resent";
        ++reliable;
    }
    // Exactly five: none missing and none delivered twice by a resend.
    EXPECT_EQ(reliable, 5);
    b.SetNetworkSimulation(false);

    const TrafficStats& s = b.Stats();
    // Event 1 and the five reliable events make six; pings and other traffic may raise the count.
    EXPECT_GE(s.incoming.messages, 6u);
    EXPECT_GT(s.incoming.bytes, 0u);
    EXPECT_GT(s.outgoing.messages, 0u);  // its pings
    // The loop's 5 x 0.05 s and the 1.5 s after it already exceed one second of virtual time.
    EXPECT_GT(b.TrafficStatsElapsedMs(), 1000);
    EXPECT_GT(s.longestDispatchGapMs, 0);
}

}  // namespace
}  // namespace net::test
