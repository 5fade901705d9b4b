// Several machines in one room: every copy of a walking player ends where its owner put it,
// under lag and loss; teleports go through the reliable broadcast; names follow the owner.
#include <gtest/gtest.h>

#include "engine/locomotion/CharacterLocomotion.h"
#include "game/network/NetworkManager.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;

float Flat(const Vector3& a, const Vector3& b) {
    return glm::distance(Vector3(a.x, 0.f, a.z), Vector3(b.x, 0.f, b.z));
}

struct ReplicationFixture : ::testing::Test {
    ClusterOptions Lossy() {
        ClusterOptions o;
        o.wire = {100, 0, 10};  // 100 ms each way, 10% of unreliable packets lost
        return o;
    }
};

TEST_F(ReplicationFixture, WalkedPathAndTeleportsEndWithinCentimetresEverywhere) {
    Cluster cluster(Lossy());
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");
    std::vector<Machine*> all{&host, &bob, &cid};
    ASSERT_TRUE(cluster.RunUntil(
        [&] {
            for (Machine* m : all)
                for (int id = 1; id <= 3; ++id)
                    if (!PlayerOn(*m, id)) return false;
            return true;
        },
        10));
    cluster.Run(1.0);

    game::NetworkedPlayer* walker = PlayerOn(bob, 2);
    ASSERT_TRUE(walker && walker->IsOwner());
    const Vector3 start = walker->GetTransform().Position();
    Walker path{{start + Vector3(4, 0, 0), start + Vector3(4, 0, 6), start + Vector3(-3, 0, 8),
                 start + Vector3(-3, 0, 2)}};
    double elapsed = 0, trail = 0;
    int samples = 0, walking = 0;
    while (!path.Done() && elapsed < 20) {
        bob.Do([&] { path.Step(*walker); });
        cluster.Step();
        elapsed += cluster.Frame();
        // While walking, copies trail by about a send period (0.4 s at 20 m) plus lag and losses.
        if (elapsed > 1) {
            for (Machine* m : {&host, &cid}) {
                trail += Flat(PlayerOn(*m, 2)->GetTransform().Position(), walker->GetTransform().Position());
                walking += PlayerOn(*m, 2)->Avatar()->Moving();
                ++samples;
            }
        }
    }
    EXPECT_LT(trail / samples, 3.0);
    // With the body chasing its root at 1.25 times the walking speed, the copies' bodies play
    // the walk most of the way instead of dashing and waiting.
    EXPECT_GT(walking, samples * 6 / 10);
    ASSERT_TRUE(path.Done());
    bob.Do([&] { path.Step(*walker); });  // stop
    cluster.Run(4.0);

    const Vector3 end = walker->GetTransform().Position();
    for (Machine* m : {&host, &cid}) {
        game::NetworkedPlayer* copy = PlayerOn(*m, 2);
        EXPECT_LT(glm::distance(copy->GetTransform().Position(), end), 0.03f) << m->name;
        ASSERT_NE(copy->Avatar(), nullptr);
        EXPECT_LT(Flat(copy->Avatar()->GetTransform().Position(), end), 0.03f) << m->name;
        EXPECT_FALSE(copy->Avatar()->Moving()) << m->name;
    }

    // A teleport (one the host sent the player on): the copies jump, bodies snap, without
    // waiting for the stream.
    const Vector3 far = end + Vector3(30, 0, -12);
    Place(bob, 2, far, 90.f);
    cluster.Run(1.0);
    for (Machine* m : {&host, &cid}) {
        game::NetworkedPlayer* copy = PlayerOn(*m, 2);
        EXPECT_LT(glm::distance(copy->GetTransform().Position(), far), 0.03f) << m->name;
        EXPECT_NEAR(copy->GetTransform().EulerAngles().y, 90.f, 1.f) << m->name;
        EXPECT_LT(Flat(copy->Avatar()->GetTransform().Position(), far), 0.03f) << m->name;
    }
    // And the stream carries on from there.
    Walker after{{far + Vector3(0, 0, 3)}};
    for (double t = 0; t < 5 && !after.Done(); t += cluster.Frame()) {
        bob.Do([&] { after.Step(*walker); });
        cluster.Step();
    }
    bob.Do([&] { after.Step(*walker); });
    cluster.Run(4.0);
    for (Machine* m : {&host, &cid})
        EXPECT_LT(
            glm::distance(PlayerOn(*m, 2)->GetTransform().Position(), walker->GetTransform().Position()),
            0.03f)
            << m->name;
}

TEST_F(ReplicationFixture, ALateJoinerSeesWhereAPlayerStandsNotWhereItSpawned) {
    Cluster cluster;
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(host, 2) && PlayerOn(bob, 2); }));
    game::NetworkedPlayer* walker = PlayerOn(bob, 2);
    const Vector3 spawn = walker->GetTransform().Position();
    Walker path{{spawn + Vector3(5, 0, -3)}};
    for (double t = 0; t < 5 && !path.Done(); t += cluster.Frame()) {
        bob.Do([&] { path.Step(*walker); });
        cluster.Step();
    }
    bob.Do([&] { path.Step(*walker); });
    cluster.Run(2.0);

    Machine& cid = JoinPlayWithPlayers(cluster, "cid");
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(cid, 2) != nullptr; }));
    cluster.Run(3.0);
    const Vector3 here = walker->GetTransform().Position();
    EXPECT_GT(glm::distance(here, spawn), 4.f);
    EXPECT_LT(glm::distance(PlayerOn(cid, 2)->GetTransform().Position(), here), 0.03f);
    EXPECT_LT(Flat(PlayerOn(cid, 2)->Avatar()->GetTransform().Position(), here), 0.03f);
}

TEST_F(ReplicationFixture, StandingPlayersSendNothingAfterTheirFirstStates) {
    Cluster cluster;
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(host, 2) && PlayerOn(bob, 1); }));
    cluster.Run(3.0);
    int received = 0;
    host.Do([&] {
        host.Network()->OnReceiveEvent.Add([&](const net::ReceivedEvent& e) {
            received += e.code == static_cast<std::uint8_t>(game::NetworkEvents::NetworkPlayerState);
        });
    });
    cluster.Run(5.0);
    EXPECT_EQ(received, 0);
}

TEST_F(ReplicationFixture, NamesFollowOwnerAndRole) {
    Cluster cluster;
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(host, 2) && PlayerOn(bob, 1); }));
    host.Do([&] { host.Network()->SpawnBot(game::playerType::Imposter); });
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(bob, 101) && PlayerOn(host, 101); }));
    cluster.Run(0.2);
    // Roles follow the arrival order: the first player is a crewmate, the second an impostor.
    EXPECT_EQ(PlayerOn(host, 1)->GetGameObject().Name(), "P1 (Crewmate)_MINE_");
    EXPECT_EQ(PlayerOn(bob, 1)->GetGameObject().Name(), "P1 (Crewmate)");
    EXPECT_EQ(PlayerOn(bob, 2)->GetGameObject().Name(), "P2 (Imposter)_MINE_");
    EXPECT_EQ(PlayerOn(host, 2)->GetGameObject().Name(), "P2 (Imposter)");
    EXPECT_EQ(PlayerOn(host, 2)->Avatar()->GetGameObject().Name(), "P2 (Imposter) Avatar");
    for (Machine* m : {&host, &bob})
        EXPECT_EQ(PlayerOn(*m, 101)->GetGameObject().Name(), "P101 (Imposter) | BOT") << m->name;
    // The local player's body rides on its root; the others' bodies are scene objects of their own.
    EXPECT_EQ(PlayerOn(bob, 2)->Avatar()->GetTransform().Parent(), &PlayerOn(bob, 2)->GetTransform());
    EXPECT_EQ(PlayerOn(host, 2)->Avatar()->GetTransform().Parent(), nullptr);
}

}  // namespace
}  // namespace crewfall::test
