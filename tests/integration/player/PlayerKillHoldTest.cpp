// The kill's hold in the game's own station with the shipped player templates: a crewmate who
// stands still a few metres off is put on the impostor body's victim pivot and stays there, on
// every machine, until the kill sequence ends.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/ai/StationMachines.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

TEST(KillHold, AStillVictimIsHeldOnTheKillersVictimPivotForTheWholeKill) {
    Cluster cluster(StationClusterOptions(1));
    Machine& host = JoinStation(cluster, "host");  // player 1, a crewmate
    Machine& imp = JoinStation(cluster, "imp");    // player 2, the impostor
    Machine& crew = JoinStation(cluster, "crew");  // player 3, the victim
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : cluster.Machines())
            for (int id = 1; id <= 3; ++id)
                if (!PlayerOn(*m, id)) return false;
        return true;
    }));
    ASSERT_EQ(PlayerOn(imp, 2)->Type(), game::playerType::Imposter);
    // In the atrium: the victim three metres in front of the impostor, inside its reach.
    Place(host, 1, {-5.f, 0.f, -5.f});
    Place(imp, 2, {0.f, 0.f, -1.5f}, 0.f);
    Place(crew, 3, {0.f, 0.f, 1.5f}, 180.f);
    cluster.Run(0.5);
    for (Machine* m : cluster.Machines()) {
        ASSERT_NE(PlayerOn(*m, 2)->VictimPivot(), nullptr) << m->name;
        PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
    }
    game::NetworkedPlayer* killer = PlayerOn(imp, 2);
    killer->SetAiControlled(true);
    killer->PressKillInput();
    ASSERT_TRUE(cluster.RunUntil(
        [&] {
            for (Machine* m : cluster.Machines())
                if (!PlayerOn(*m, 3)->Dead() || !PlayerOn(*m, 2)->Killing()) return false;
            return true;
        },
        3));

    double elapsed = 0;
    for (double at : {0.3, 2.0, 4.5}) {
        cluster.Run(at - elapsed);
        elapsed = at;
        for (Machine* m : cluster.Machines()) {
            SCOPED_TRACE(m->name + " at " + std::to_string(at) + " s");
            game::NetworkedPlayer* k = PlayerOn(*m, 2);
            game::NetworkedPlayer* victim = PlayerOn(*m, 3);
            ASSERT_TRUE(k->Killing());
            EXPECT_EQ(k->HeldVictim(), victim);
            EXPECT_LT(glm::distance(victim->GetTransform().Position(), k->VictimPivot()->Position()), 0.15f);
        }
    }
    cluster.Run(1.0);
    for (Machine* m : cluster.Machines()) {
        EXPECT_FALSE(PlayerOn(*m, 2)->Killing()) << m->name;
        EXPECT_EQ(PlayerOn(*m, 2)->HeldVictim(), nullptr) << m->name;
        EXPECT_FALSE(PlayerOn(*m, 3)->GetGameObject().ActiveSelf()) << m->name;
    }
}

}  // namespace
}  // namespace crewfall::test
