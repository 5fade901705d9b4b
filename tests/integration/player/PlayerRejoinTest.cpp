// Rejoining with the full player: a crewmate whose link is down is killed where it waits; when it
// comes back it plays its own character, dead, as the room's facts say, and the match goes on.
#include <gtest/gtest.h>

#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::NetworkedPlayer;

TEST(PlayerRejoin, ACrewmateKilledWhileAwayComesBackToItsOwnDeadCharacter) {
    Cluster cluster;
    Machine& ann = JoinPlayWithPlayers(cluster, "ann");  // host, crewmate 1
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");  // impostor 2
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");  // crewmate 3
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : cluster.Machines())
            for (int id = 1; id <= 3; ++id)
                if (!PlayerOn(*m, id)) return false;
        return true;
    }));
    Place(ann, 1, {-20, 0, 0});
    Place(cid, 3, {0, 0, 0});
    cluster.Run(0.5);

    cluster.Cut(cid, 3.0);
    cluster.Run(0.5);
    // The waiting character is a target like any other.
    for (Machine* m : {&ann, &bob})
        PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
    PlayerOn(bob, 2)->SetAiControlled(true);
    Place(bob, 2, {1.5f, 0, 0}, 270.f);
    cluster.Run(0.5);
    PlayerOn(bob, 2)->PressKillInput();
    cluster.Run(0.5);
    ASSERT_TRUE(PlayerOn(ann, 3)->Dead());
    EXPECT_FALSE(ann.Logged("No crewmates left")) << "the host is still alive";

    ASSERT_TRUE(cluster.RunUntil([&] { return cid.Logged("Local character back"); }, 5));
    cluster.Run(1.0);
    NetworkedPlayer* self = PlayerOn(cid, 3);
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->IsMine());
    EXPECT_EQ(cid.Network()->LocalPlayer(), self);
    EXPECT_TRUE(self->Dead()) << "the room's facts about it came back";
    EXPECT_TRUE(PlayerOn(cid, 1) && PlayerOn(cid, 2));
    EXPECT_FALSE(cid.Logged("Could not rejoin"));
}

}  // namespace
}  // namespace crewfall::test
