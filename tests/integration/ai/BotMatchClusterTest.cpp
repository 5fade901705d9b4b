// Bots in the game's own station over the room server: the host's brains play (walk their
// paths, switch behaviours, do tasks, chase), the other machine's brains wait, and after the host
// leaves the new host's brains carry the same bots on.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/ai/StationMachines.h"

namespace {

using namespace crewfall::test;

struct Switches {
    int count = 0;
    std::set<std::string> names;
};

// Counts every machine-local behaviour switch of the machine's bots.
void Listen(Machine& m, Switches& s) {
    for (game::AiController* ai : Brains(m))
        ai->OnBehaviorChanged.Add([&s](game::AiController&, const game::AiBehaviorBase& b) {
            ++s.count;
            s.names.insert(b.Name());
        });
}

std::map<int, engine::Vector3> Positions(Machine& m) {
    std::map<int, engine::Vector3> out;
    for (game::NetworkedPlayerBase* p : m.Players())
        if (p->IsBot()) out[p->Id()] = p->GetTransform().Position();
    return out;
}

float MeanTravel(const std::map<int, engine::Vector3>& from, const std::map<int, engine::Vector3>& to) {
    float sum = 0.f;
    int n = 0;
    for (const auto& [id, p] : from)
        if (auto it = to.find(id); it != to.end()) {
            sum += glm::distance(p, it->second);
            ++n;
        }
    return n ? sum / static_cast<float>(n) : 0.f;
}

TEST(BotMatchCluster, TheHostsBrainsPlayTheOthersWaitAndANewHostsBrainsGoOn) {
    Cluster cluster(StationClusterOptions());
    Machine& ann = JoinStation(cluster, "ann");
    Machine& bob = JoinStation(cluster, "bob");
    SpawnBots(cluster, ann, 4, 1);
    ASSERT_EQ(Brains(ann).size(), 5u);
    ASSERT_EQ(Brains(bob).size(), 5u);  // every machine keeps a brain on each bot
    Switches onAnn, onBob;
    Listen(ann, onAnn);
    Listen(bob, onBob);
    const auto start = Positions(ann);
    cluster.Run(20);
    for (game::AiController* ai : Brains(ann)) EXPECT_TRUE(ai->RunsHere());
    for (game::AiController* ai : Brains(bob)) EXPECT_FALSE(ai->RunsHere());
    EXPECT_GT(onAnn.count, 5);
    EXPECT_EQ(onBob.count, 0);
    EXPECT_GT(MeanTravel(start, Positions(ann)), 5.f);
    // Bob sees the bots move as the host streams them.
    EXPECT_GT(MeanTravel(start, Positions(bob)), 5.f);

    const auto before = Positions(bob);
    cluster.RemoveMachine(ann);
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Network()->IsHost(); }, 15));
    cluster.Run(20);
    ASSERT_EQ(Brains(bob).size(), 5u);
    for (game::AiController* ai : Brains(bob)) EXPECT_TRUE(ai->RunsHere());
    EXPECT_GT(onBob.count, 5);
    EXPECT_GE(onBob.names.size(), 2u);
    EXPECT_GT(MeanTravel(before, Positions(bob)), 5.f);
}

}  // namespace
