// The room service over real ENet on loopback: the embedded server, two clients in a room, an event
// and an RPC each way, and the shared clock agreeing within a few milliseconds. Real sockets have
// no virtual clock, so this one test polls on the wall clock, briefly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/embedded/EmbeddedServer.h"
#include "net/client/RoomClient.h"

namespace net {
namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST(EnetLoopback, TwoClientsPlayThroughTheEmbeddedServer) {
    EmbeddedServer server;
    ASSERT_TRUE(server.Start());
    RoomClient a(OpenEnet()), b(OpenEnet());
    AppSettings settings;
    settings.appVersion = "1";
    settings.nameServer = server.NameServerAddress();
    settings.fixedRegion = "local";
    auto runUntil = [&](const std::function<bool()>& done) {
        double end = WallSeconds() + 3;
        while (!done() && WallSeconds() < end) {
            a.Service(WallSeconds());
            b.Service(WallSeconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    settings.nickname = "ann";
    a.Connect(settings);
    settings.nickname = "bob";
    b.Connect(settings);
    ASSERT_TRUE(runUntil([&] {
        return a.State() == ClientState::ConnectedToMaster && b.State() == ClientState::ConnectedToMaster;
    }));
    a.CreateRoom("LOOP", {});
    ASSERT_TRUE(runUntil([&] { return a.InRoom(); }));
    b.JoinRoom("LOOP");
    ASSERT_TRUE(runUntil([&] { return b.InRoom(); }));

    std::optional<ReceivedEvent> event;
    std::optional<ReceivedRpc> rpc;
    b.Callbacks().onEvent = [&](const ReceivedEvent& e) { event = e; };
    a.Callbacks().onRpc = [&](const ReceivedRpc& r) { rpc = r; };
    a.RaiseEvent(5, Value(ObjectArray{Value(uint8_t{1}), Value(uint8_t{2})}));
    a.Flush();
    b.Rpc(3, "RequestOpenTaskServer", RpcTarget::MasterClient, {Value(int32_t{42})});
    b.Flush();
    ASSERT_TRUE(runUntil([&] { return event && rpc; }));
    EXPECT_EQ(event->sender, 1);
    EXPECT_EQ(rpc->sender, 2);
    EXPECT_EQ(rpc->args, (ObjectArray{Value(int32_t{42})}));

    // Let the clock settle, then compare both clients with the server's own clock.
    double settle = WallSeconds() + 1.2;
    runUntil([&] { return WallSeconds() > settle; });
    double serverNow = server.GetServer()->Now();
    a.Service(WallSeconds());
    b.Service(WallSeconds());
    EXPECT_NEAR(a.ServerTime(), serverNow, 0.010);  // loose enough for a loaded machine
    EXPECT_NEAR(b.ServerTime(), serverNow, 0.010);
    EXPECT_NEAR(a.ServerTime(), b.ServerTime(), 0.010);
    EXPECT_LT(a.RoundTripTimeMs(), 50);
}

}  // namespace
}  // namespace net
