// The in-memory network: reliable packets arrive once and in order whatever the loss, unreliable
// ones may vanish but never arrive out of order, and one seed gives one history.
#include <gtest/gtest.h>

#include "net/transport/MemoryTransport.h"

namespace net {
namespace {

// Drives client and server by hand on a simulated clock, so no real time passes. RunLossy connects
// them, sends numbered one-byte packets on both channels, and returns what the server's Recorder
// collected in arrival order. The tests then split that list by channel, or compare whole runs by
// seed. Events reach a Recorder through the Service calls it is passed to.
struct Recorder : TransportHandler {
    std::vector<std::pair<Channel, uint8_t>> got;
    int connected = 0, disconnected = 0;
    void OnConnected(PeerId) override { ++connected; }
    void OnDisconnected(PeerId) override { ++disconnected; }
    void OnReceive(PeerId, Channel c, std::span<const uint8_t> d) override { got.emplace_back(c, d[0]); }
};

std::vector<std::pair<Channel, uint8_t>> RunLossy(uint64_t seed) {
    MemoryNetwork network(seed, {10, 30, 40});
    auto server = network.Listen({"srv", 1});
    auto client = network.Open();
    Recorder s, c;
    PeerId peer = *client->Connect({"srv", 1});
    double now = 0;
    // Stops at the first connection or after one simulated second; now carries on into the later
    // loops, so time never runs backwards.
    for (; now < 1 && !c.connected; now += 0.005) {
        client->Service(now, c);
        server->Service(now, s);
    }
    EXPECT_EQ(c.connected, 1);
    for (uint8_t i = 0; i < 100; ++i) {
        // Even values go reliable and odd ones unreliable, 50 of each.
        client->Send(peer, i % 2 ? Channel::Unreliable : Channel::Reliable, std::vector<uint8_t>{i});
        now += 0.005;
        client->Service(now, c);
        server->Service(now, s);
    }
    // The client is no longer serviced, so late reliable packets must arrive through the server's
    // Service calls alone.
    for (double end = now + 2; now < end; now += 0.005)
        server->Service(now, s);
    client.reset();  // like pulling the cable: the server hears of it
    for (double end = now + 1; now < end; now += 0.005)
        server->Service(now, s);
    EXPECT_EQ(s.disconnected, 1);
    return s.got;
}

TEST(MemoryTransport, ReliableInOrderUnreliableSequencedAndSeeded) {
    auto got = RunLossy(3);
    std::vector<uint8_t> reliable, unreliable;
    for (auto& [channel, v] : got)
        (channel == Channel::Reliable ? reliable : unreliable).push_back(v);
    ASSERT_EQ(reliable.size(), 50u);
    // Packet 3 must hold 6: a gap, repeat or swap would shift the values.
    for (size_t i = 0; i < reliable.size(); ++i)
        EXPECT_EQ(reliable[i], 2 * i);
    EXPECT_LT(unreliable.size(), 50u) << "40% loss";
    EXPECT_GT(unreliable.size(), 10u);
    EXPECT_TRUE(std::is_sorted(unreliable.begin(), unreliable.end()));
    // Compares the interleaving of the two channels too, not just each one's contents.
    EXPECT_EQ(RunLossy(3), got);
    EXPECT_NE(RunLossy(4), got);
}

TEST(MemoryTransport, UnreachableAddressReportsADisconnect) {
    MemoryNetwork network;
    auto client = network.Open();
    Recorder c;
    // Connect still yields a peer id here; the failure only shows up as OnDisconnected during
    // Service.
    ASSERT_TRUE(client->Connect({"nobody", 9}).has_value());
    client->Service(0.1, c);
    EXPECT_EQ(c.disconnected, 1);
    auto first = network.Listen({"srv", 1});
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(network.Listen({"srv", 1}), nullptr) << "address taken";
}

}  // namespace
}  // namespace net
