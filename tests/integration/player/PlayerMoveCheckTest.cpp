// The host's check of where its guests say they are: an impostor that jumps across the map and
// swings gets no kill and is put back where the host last saw it, by the broadcast or by the
// stream alike, while honest walking under lag and loss is never refused.
#include <gtest/gtest.h>

#include "engine/locomotion/CharacterLocomotion.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::NetworkedPlayer;

float Flat(const Vector3& a, const Vector3& b) {
    return glm::distance(Vector3(a.x, 0.f, a.z), Vector3(b.x, 0.f, b.z));
}

int KillAnnouncements(const std::vector<std::uint8_t>& codes) {
    int n = 0;
    for (std::uint8_t c : codes)
        n += c == static_cast<std::uint8_t>(game::NetworkEvents::KillPlayerResponse);
    return n;
}

struct Room {
    Cluster cluster;
    Machine& ann;  // host, crewmate 1
    Machine& bob;  // impostor 2
    Machine& cid;  // crewmate 3
    std::vector<std::uint8_t> bobSeen;
    explicit Room(ClusterOptions options = {})
        : cluster(options),
          ann(JoinPlayWithPlayers(cluster, "ann")),
          bob(JoinPlayWithPlayers(cluster, "bob")),
          cid(JoinPlayWithPlayers(cluster, "cid")) {
        cluster.RunUntil([&] {
            for (Machine* m : cluster.Machines())
                for (int id = 1; id <= 3; ++id)
                    if (!PlayerOn(*m, id)) return false;
            return true;
        });
        bob.Do([&] {
            bob.Network()->OnReceiveEvent.Add([this](const net::ReceivedEvent& e) { bobSeen.push_back(e.code); });
        });
        PlayerOn(bob, 2)->SetAiControlled(true);
    }
    void ReadyToSwing() {
        for (Machine* m : cluster.Machines())
            PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
    }
    void Swing() {
        PlayerOn(bob, 2)->PressKillInput();
        cluster.Run(0.5);
    }
};

TEST(MoveCheck, AnImpostorThatJumpsFortyMetresGetsNoKillAndIsPutBack) {
    const Vector3 victim{0.f, 0.f, 40.f}, jump{1.5f, 0.f, 40.f};
    struct Case {
        const char* how;
        bool broadcast;  // event 12; otherwise the stream of event 9 carries the jump
    };
    for (const Case c : {Case{"a position broadcast", true}, Case{"the movement stream", false}}) {
        SCOPED_TRACE(c.how);
        Room r;
        ASSERT_EQ(PlayerOn(r.bob, 2)->Type(), game::playerType::Imposter);
        Place(r.ann, 1, {-30.f, 0.f, 0.f});
        Place(r.cid, 3, victim);
        Place(r.bob, 2, {1.5f, 0.f, 0.f}, 0.f);
        r.cluster.Run(3.0);
        const Vector3 start = PlayerOn(r.bob, 2)->GetTransform().Position();
        ASSERT_LT(Flat(PlayerOn(r.ann, 2)->GetTransform().Position(), start), 0.05f);

        r.bob.Do([&] {
            NetworkedPlayer* self = PlayerOn(r.bob, 2);
            self->SetPositionRotation(jump, 0.f);
            if (c.broadcast) self->BroadCastPosition();
        });
        r.cluster.Run(0.05);
        r.ReadyToSwing();
        r.Swing();

        EXPECT_EQ(KillAnnouncements(r.bobSeen), 0);
        for (Machine* m : r.cluster.Machines())
            EXPECT_FALSE(PlayerOn(*m, 3)->Dead()) << m->name;
        EXPECT_TRUE(r.ann.Logged("Refused the move of player 2"));
        // The host's copy never left; the impostor and the other guest's copy are put back there.
        r.cluster.Run(1.0);
        EXPECT_LT(Flat(PlayerOn(r.ann, 2)->GetTransform().Position(), start), 0.05f);
        EXPECT_TRUE(r.bob.Logged("The host put player 2 back"));
        EXPECT_LT(Flat(PlayerOn(r.bob, 2)->GetTransform().Position(), start), 0.05f);
        EXPECT_LT(Flat(PlayerOn(r.cid, 2)->GetTransform().Position(), start), 0.05f);

        // Sent there by the host, the same swing kills: the refusal was the jump's.
        Place(r.bob, 2, jump, 0.f);
        r.cluster.Run(0.5);
        r.ReadyToSwing();
        r.Swing();
        EXPECT_EQ(KillAnnouncements(r.bobSeen), 1);
        EXPECT_TRUE(PlayerOn(r.ann, 3)->Dead());
    }
}

// A guest walking a long way at full speed, 100 ms each way and one unreliable message in ten
// lost, is never refused nor put back; its copies end where it stands.
TEST(MoveCheck, HonestWalkingUnderLagAndLossIsNeverRefused) {
    ClusterOptions lossy;
    lossy.wire = {100, 0, 10};
    Room r(lossy);
    r.cluster.Run(1.0);
    NetworkedPlayer* walker = PlayerOn(r.bob, 2);
    const Vector3 s = walker->GetTransform().Position();
    Walker path{{s + Vector3(20, 0, 0), s + Vector3(20, 0, -25), s + Vector3(-15, 0, -25), s + Vector3(-15, 0, 10),
                 s + Vector3(0, 0, 30), s}};
    for (double t = 0; t < 60 && !path.Done(); t += r.cluster.Frame()) {
        r.bob.Do([&] { path.Step(*walker); });
        r.cluster.Step();
    }
    ASSERT_TRUE(path.Done());
    r.bob.Do([&] { path.Step(*walker); });
    r.cluster.Run(3.0);
    EXPECT_FALSE(r.ann.Logged("Refused the move"));
    EXPECT_FALSE(r.bob.Logged("The host put player"));
    for (Machine* m : {&r.ann, &r.cid})
        EXPECT_LT(glm::distance(PlayerOn(*m, 2)->GetTransform().Position(), walker->GetTransform().Position()), 0.05f)
            << m->name;
}

}  // namespace
}  // namespace crewfall::test
