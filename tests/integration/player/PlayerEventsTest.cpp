// The player's raised events across machines: the impostor's kill request, movement events that
// are not the owner's or not well formed, and a bot that changes hands with the host.
#include <gtest/gtest.h>

#include "engine/locomotion/CharacterLocomotion.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::NetworkEvents;

// Collects the events of one code that reach the machine.
void Watch(Machine& m, NetworkEvents code, std::vector<net::ReceivedEvent>& seen) {
    // The handler stays subscribed and holds `seen` by reference, so the caller's vector has to
    // live for as long as the cluster still runs and delivers events. `code` is copied and needs
    // no such care.
    m.Do([&] {
        m.Network()->OnReceiveEvent.Add([code, &seen](const net::ReceivedEvent& e) {
            if (e.code == static_cast<std::uint8_t>(code)) seen.push_back(e);
        });
    });
}

// The requests are counted where they arrive, on the host, so each check covers the whole way from
// the key press through the network. One vector serves all three phases: it stays empty through
// the cooldown, holds one entry after the allowed press, and still holds one after the crewmate's.
TEST(PlayerKillRequest, SentToTheHostOnlyWhenTheCooldownIsOver) {
    Cluster cluster;
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    // Ids follow the join order here: ann's player is 1 and bob's is 2.
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(host, 2) && PlayerOn(bob, 2); }));
    game::NetworkedPlayer* impostor = PlayerOn(bob, 2);
    ASSERT_EQ(impostor->Type(), game::playerType::Imposter);
    std::vector<net::ReceivedEvent> requests;
    Watch(host, NetworkEvents::KillPlayerRequest, requests);
    impostor->SetAiControlled(true);  // the flags come from PressKillInput, not the keys

    impostor->AttackCooldownTimer().Reset();  // cooling down: the press is dropped
    impostor->PressKillInput();
    cluster.Run(0.5);
    EXPECT_TRUE(requests.empty());
    impostor->AttackCooldownTimer().Clear();
    cluster.Run(0.1);
    EXPECT_TRUE(requests.empty());  // the dropped press did not linger

    impostor->PressKillInput();
    cluster.Run(0.5);
    ASSERT_EQ(requests.size(), 1u);
    // The sender is the client that raised the event and the payload byte is the player who wants
    // to kill; both are 2 because bob asks for his own player. The fallback 0 matches no player
    // here, so a payload without a byte fails the check.
    EXPECT_EQ(requests[0].sender, 2);
    EXPECT_EQ(requests[0].payload.GetOr<std::uint8_t>(0), 2);
    EXPECT_TRUE(bob.Logged("Requesting kill to server"));

    // A crewmate's kill key does nothing.
    game::NetworkedPlayer* crew = PlayerOn(host, 1);
    crew->SetAiControlled(true);
    crew->PressKillInput();
    cluster.Run(0.5);
    EXPECT_EQ(requests.size(), 1u);
}

// Two grounds for refusal are kept apart: cid sends well-formed events for a player it does not
// own, bob sends broken ones for the player he does own. The position on the host shows that none
// was applied, the log shows why.
TEST(PlayerMovementEvents, OnlyTheOwnersWellFormedEventsMoveACopy) {
    Cluster cluster;
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(host, 3) && PlayerOn(cid, 2) && PlayerOn(bob, 3); }));
    // Lets bob's copy settle on the host first, since the later check allows a drift of only 0.01
    // from this position.
    cluster.Run(0.5);
    const Vector3 before = PlayerOn(host, 2)->GetTransform().Position();

    // cid claims to move bob's player.
    cid.Do([&] {
        net::RaiseEventOptions options;
        options.receivers = net::ReceiverGroup::Others;
        // The payload names player 2 while the sender is 3. The target lies so far off that
        // applying it even once would show.
        game::PositionBroadcast fake{2, {50, 0, 50}, 0.f, 0.0};
        cid.Network()->RaiseEvent(NetworkEvents::BroadcastPlayerPosition, fake.ToPayload(), options);
        cid.Network()->RaiseEvent(
            NetworkEvents::NetworkPlayerState,
            game::MovementMessage{2, {game::MovementDelta()}, {}, {{60, 0, 60}, 0.f, 0.0}, 0.0}.ToPayload(),
            options);
    });
    // bob sends malformed ones for his own player.
    bob.Do([&] {
        net::RaiseEventOptions options;
        options.receivers = net::ReceiverGroup::Others;
        // The id 2 is readable and belongs to the sender, so the ownership check has nothing to
        // object to and the payload's form must stop it.
        bob.Network()->RaiseEvent(NetworkEvents::NetworkPlayerState,
                                  net::Value(net::ObjectArray{net::Value(std::uint8_t{2}), net::Value(1.5)}),
                                  options);
        // A bare integer where the position event carries a whole set of fields.
        bob.Network()->RaiseEvent(NetworkEvents::BroadcastPlayerPosition, net::Value(std::int32_t{2}),
                                  options);
    });
    cluster.Run(1.0);
    EXPECT_LT(glm::distance(PlayerOn(host, 2)->GetTransform().Position(), before), 0.01f);
    EXPECT_TRUE(host.Logged("Dropped movement event 12 for player 2 from player 3, who does not own it"));
    EXPECT_TRUE(host.Logged("Dropped movement event 9 for player 2 from player 3, who does not own it"));
    EXPECT_TRUE(host.Logged("Dropped movement event 9 for player 2: malformed payload"));
}

// The bot belongs to whichever machine is host. While ann hosts, bob's machine has only a copy
// with its locomotion off; once ann leaves, the same player object's role must turn round, and cid
// must follow the new owner.
TEST(PlayerHostMigration, ANewHostMovesTheBotsAndTheOthersFollow) {
    Cluster cluster(StillBotOptions());
    Machine& host = JoinPlayWithPlayers(cluster, "ann");
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");
    host.Do([&] { host.Network()->SpawnBot(game::playerType::Crewmate); });
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(bob, 101) && PlayerOn(cid, 101); }));
    cluster.Run(0.5);
    EXPECT_FALSE(PlayerOn(bob, 101)->IsOwner());
    EXPECT_FALSE(PlayerOn(bob, 101)->Locomotion()->Enabled());

    cluster.RemoveMachine(host);
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Network()->IsHost(); }, 15));
    cluster.Run(0.5);
    game::NetworkedPlayer* bot = PlayerOn(bob, 101);
    ASSERT_TRUE(bot->IsOwner());
    EXPECT_TRUE(bot->Locomotion()->Enabled());

    // The move input holds until it is replaced: one second of walking, then a zero input to stop.
    // The three seconds after that let cid's copy catch up, because a copy trails a moving owner
    // and the 0.03 tolerance only suits a bot at rest.
    bot->Locomotion()->Move({1.f, 0.f}, 0.f);
    cluster.Run(1.0);
    bot->Locomotion()->Move({0.f, 0.f}, 0.f);
    cluster.Run(3.0);
    EXPECT_GT(glm::distance(bot->GetTransform().Position(), Vector3(0.f)), 1.f);
    EXPECT_LT(glm::distance(PlayerOn(cid, 101)->GetTransform().Position(), bot->GetTransform().Position()),
              0.03f);
}

}  // namespace
}  // namespace crewfall::test
