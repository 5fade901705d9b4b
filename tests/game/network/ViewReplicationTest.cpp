// Calls that arrive before their view exists on this machine: held in arrival order, delivered
// ahead of newer calls once the view is there, dropped (logged) after a while or when too many wait.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "game/network/NetworkRegistration.h"
#include "game/network/NetworkView.h"
#include "game/network/RemoteCalls.h"
#include "game/network/ViewReplication.h"
#include "net/client/RoomClient.h"
#include "net/transport/MemoryTransport.h"

namespace game {
namespace {

// Remembers the numbers it was rung with.
class Bell : public engine::Component {
public:
    void Ring(const RpcInfo&, std::int32_t n) { rung.push_back(n); }
    std::vector<int> rung;
};

class ViewReplicationTest : public ::testing::Test {
protected:
    ViewReplicationTest() {
        RegisterNetworkTypes(world);
        RemoteCallTable::Of(world).Add<Bell>("Ring", &Bell::Ring);
        replication.Bind(world, client, [this] { return now; });
        world.Logger().OnLine.Add([this](engine::LogLevel, const std::string& l) { lines.push_back(l); });
    }
    net::ReceivedRpc Call(std::int32_t view, std::int32_t n) {
        net::ReceivedRpc call;
        call.viewId = view;
        call.method = "Ring";
        call.sender = 2;
        call.args = {net::Value(n)};
        return call;
    }
    Bell& Appear(std::int32_t view) {
        engine::GameObject* go = world.CreateObject("bell");
        Bell* bell = go->AddComponent<Bell>();
        NetworkView* v = go->AddComponent<NetworkView>();
        v->Bind(view, "", {}, true);
        replication.RegisterSceneView(*v);
        return *bell;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
    engine::World world;
    engine::World::Scope scope{world};
    net::MemoryNetwork network;
    net::RoomClient client{network.Open()};
    ViewReplication replication;
    double now = 0;
    std::vector<std::string> lines;
};

TEST_F(ViewReplicationTest, HeldCallsGoFirstOnceTheirViewIsThereAndExpireOtherwise) {
    replication.OnRpc(Call(7, 1));
    replication.OnRpc(Call(8, 10));
    replication.OnRpc(Call(7, 2));
    EXPECT_EQ(replication.HeldCalls(), 3u);

    Bell& bell = Appear(7);
    now = 1;
    replication.OnRpc(Call(7, 3));  // newer than the held ones: rung after them
    EXPECT_EQ(bell.rung, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(replication.HeldCalls(), 1u);  // view 8 is still not here

    now = ViewReplication::kHeldCallSeconds;  // view 8's call waits since 0
    replication.DeliverHeldCalls();
    EXPECT_EQ(replication.HeldCalls(), 1u);  // not yet too old
    now += 1;
    replication.DeliverHeldCalls();
    EXPECT_EQ(replication.HeldCalls(), 0u);
    EXPECT_EQ(Count("Dropped call Ring on view 8 from player 2: no such view"), 1);
}

TEST_F(ViewReplicationTest, WhenTooManyCallsWaitTheOldestIsDropped) {
    for (std::size_t i = 0; i <= ViewReplication::kMaxHeldCalls; ++i)
        replication.OnRpc(Call(9, static_cast<std::int32_t>(i)));
    EXPECT_EQ(replication.HeldCalls(), ViewReplication::kMaxHeldCalls);
    EXPECT_EQ(Count("Dropped call Ring on view 9 from player 2: too many calls wait for views"), 1);
    Bell& bell = Appear(9);
    replication.DeliverHeldCalls();
    ASSERT_EQ(bell.rung.size(), ViewReplication::kMaxHeldCalls);
    EXPECT_EQ(bell.rung.front(), 1);  // call 0 was the one dropped
    replication.ForgetHeldCalls();
}

}  // namespace
}  // namespace game
