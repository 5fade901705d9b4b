// Kills across machines: the host's checks and announcement, the refusals, the hiding-spot swing,
// the ghost that comes back with the buffered "GhostState", and invisibility granted by the host.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/match/LevelManager.h"
#include "game/network/KillArbitration.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::NetworkedPlayer;
using game::NetworkEvents;

// A hiding spot as the kill test sees it: a trigger on the spots' layer.
class TestHidingSpot : public engine::Component, public game::IHidingSpot {
public:
    engine::Vector3 GetTeleportPoint() const override { return GetTransform().Position(); }
};

// Events carry their code as a byte, so the enum value is cast before comparing. Each match adds
// one, and an empty list gives 0.
int Count(NetworkEvents code, const std::vector<net::ReceivedEvent>& seen) {
    int n = 0;
    for (const auto& e : seen)
        n += e.code == static_cast<std::uint8_t>(code);
    return n;
}

// Every kill event (4-6) a machine receives.
void Watch(Machine& m, std::vector<net::ReceivedEvent>& seen) {
    // The handler holds the vector by reference and keeps appending after this call returns. A
    // test can therefore clear the vector between swings and go on using it, but must not let it
    // go while events are still delivered.
    m.Do([&] {
        m.Network()->OnReceiveEvent.Add([&seen](const net::ReceivedEvent& e) {
            if (e.code >= 4 && e.code <= 6) seen.push_back(e);
        });
    });
}

// Puts a player somewhere on every machine: its owner moves it and announces the teleport.
ClusterOptions WithHidingSpot() {
    // The name registered here is the type name in the Locker's JSON below, so the two strings
    // must stay equal for the scene object to find its component.
    ClusterOptions options;
    options.prepare = [](engine::World& w) { w.Types().Register<TestHidingSpot>("TestHidingSpot"); };
    // The box is one metre wide around x = 30, so its near face is at x = 29.5. That is far from
    // the origin, where the other kill tests swing, so the spot does not get in their way.
    options.scenes.extraObjects.push_back(engine::Json::parse(R"({
        "name": "Locker", "layer": 12, "position": [30, 1, 0],
        "components": [{"type": "BoxCollider", "size": [1, 2, 1], "isTrigger": true},
                       {"type": "TestHidingSpot"}]})"));
    return options;
}

struct KillMatch : ::testing::Test {
    ClusterOptions options = WithHidingSpot();
    std::unique_ptr<Cluster> owned;
    // Builds the cluster on first use, so a test can still change the options, for example the
    // wire delay. It must do so before its first call to this or to Join, because the cluster is
    // built from the options as they stand then.
    Cluster& C() {
        if (!owned) owned = std::make_unique<Cluster>(options);
        return *owned;
    }
    Machine* ann = nullptr;  // host, crewmate 1
    Machine* bob = nullptr;  // impostor 2
    std::vector<net::ReceivedEvent> annSeen, bobSeen;

    // Join order decides the numbers and roles the tests rely on: ann comes first and is host and
    // player 1, bob second and player 2. Further machines are named by index, so Join(3) adds
    // "m2", whose player is number 3.
    void Join(int machines = 2) {
        ann = &JoinPlayWithPlayers(C(), "ann");
        bob = &JoinPlayWithPlayers(C(), "bob");
        for (int i = 2; i < machines; ++i)
            JoinPlayWithPlayers(C(), "m" + std::to_string(i));
        // Players appear on the other machines with a delay. The code below dereferences copies on
        // each machine, so it has to wait until none of them is null.
        ASSERT_TRUE(C().RunUntil([&] {
            for (Machine* m : C().Machines())
                for (int id = 1; id <= machines; ++id)
                    if (!PlayerOn(*m, id)) return false;
            return true;
        }));
        ASSERT_EQ(PlayerOn(*bob, 2)->Type(), game::playerType::Imposter);
        Watch(*ann, annSeen);
        Watch(*bob, bobSeen);
        // Ready to swing on every copy.
        for (Machine* m : C().Machines())
            PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
        PlayerOn(*bob, 2)->SetAiControlled(true);
    }
    // Presses the kill on bob's own copy, then gives the request and the host's answer 0.3 s to
    // travel. The kill sequence lasts much longer, so tests that need its end run the cluster
    // further themselves.
    void Swing() {
        PlayerOn(*bob, 2)->PressKillInput();
        C().Run(0.3);
    }
};

// Time since the swing drives the stages: the events are checked at 0.3 s, the shrunken body at
// 0.3 + 1.2 = 1.5 s, the finished sequence at 5.5 s and the ghost at 11 s. Changing one run shifts
// all the later checks.
TEST_F(KillMatch, AcceptedKillIsPlayedEverywhereAtTheHostsPositionsAndEndsInAGhostAndTheImpostorsWin) {
    Join(3);  // ann 1 and m2 3 are crewmates
    Machine& cid = *C().Machines()[2];
    // The victim is 1.5 m from the impostor and player 3 is over 20 m away, so the swing has one
    // crewmate to find. Player 3 also keeps the match from ending with the first kill.
    Place(*ann, 1, {0, 0, 0});
    Place(*bob, 2, {1.5f, 0, 0}, 270.f);
    Place(cid, 3, {-20, 0, 0});
    C().Run(0.5);
    // Counts the callbacks per machine, so a kill played twice fails as surely as one not played.
    // The handlers have to be added before the swing.
    std::map<Machine*, int> killed;
    for (Machine* m : C().Machines())
        m->Do([&, m] {
            m->Network()->OnPlayerKilled.Add([&killed, m](game::NetworkedPlayerBase&) { ++killed[m]; });
        });

    Swing();
    ASSERT_EQ(Count(NetworkEvents::KillPlayerRequest, annSeen), 1);
    ASSERT_EQ(Count(NetworkEvents::KillPlayerResponse, bobSeen), 1);
    EXPECT_TRUE(ann->Logged("Proceding to kill player globally: 1 invisible: False"));
    // Read after the swing, so it is where the host has the killer during the kill. The other
    // machines must agree with it to within 5 cm, wherever their own copies stood before.
    const Vector3 hostKiller = PlayerOn(*ann, 2)->GetTransform().Position();
    for (Machine* m : C().Machines()) {
        SCOPED_TRACE(m->name);
        EXPECT_EQ(killed[m], 1);
        EXPECT_TRUE(m->Logged("Received kill from server, killer: 2 target:  1"));
        EXPECT_TRUE(PlayerOn(*m, 1)->Dead());
        EXPECT_TRUE(PlayerOn(*m, 2)->Killing());
        EXPECT_LT(glm::distance(PlayerOn(*m, 2)->GetTransform().Position(), hostKiller), 0.05f);
        // The cooldown restarts at its full time, less nothing: lengthened by the transit.
        EXPECT_GT(PlayerOn(*m, 2)->AttackCooldown().CurrentTime(), 2.5f);
    }
    // The death and the score are read from the host's copies.
    EXPECT_TRUE(PlayerOn(*ann, 1)->Stats()->GetDead());
    EXPECT_EQ(PlayerOn(*ann, 2)->Stats()->GetScore(), 1);

    // The swallow shrinks the victim's body; at the end of the sequence it is gone.
    C().Run(1.2);
    // The avatar still exists at this point, so it can be dereferenced. Once the sequence has
    // ended it is null, as the next block checks.
    for (Machine* m : C().Machines())
        EXPECT_LT(PlayerOn(*m, 1)->Avatar()->GetTransform().LocalScale().x, 0.01f) << m->name;
    C().Run(4.0);
    for (Machine* m : C().Machines()) {
        EXPECT_FALSE(PlayerOn(*m, 1)->GetGameObject().ActiveSelf()) << m->name;
        EXPECT_EQ(PlayerOn(*m, 1)->Avatar(), nullptr) << m->name;
        EXPECT_FALSE(PlayerOn(*m, 2)->Killing());
    }
    // After the ghost delay the victim's owner revives it; only the dead see the ghost.
    C().Run(5.5);
    for (Machine* m : C().Machines()) {
        SCOPED_TRACE(m->name);
        NetworkedPlayer* ghost = PlayerOn(*m, 1);
        EXPECT_TRUE(ghost->Ghost());
        ASSERT_NE(ghost->Avatar(), nullptr);
        // Ann's own player is the dead one, while the players of the other two machines are alive,
        // so hers is the one machine that shows the ghost.
        EXPECT_EQ(ghost->Avatar()->Visible(), m == ann);
    }
    // One crewmate is still alive: no winners yet.
    EXPECT_FALSE(ann->Logged("No crewmates left"));

    // The last one falls too: the impostors win.
    PlayerOn(*bob, 2)->AttackCooldownTimer().Clear();
    // The host's copy needs clearing as well as bob's, because the host refuses a swing while its
    // own copy of the cooldown is running.
    PlayerOn(*ann, 2)->AttackCooldownTimer().Clear();
    Place(cid, 3, {3, 0, 0});
    C().Run(0.5);
    Swing();
    C().Run(5.5);
    // The host must notice the end exactly once, while the result has to reach all the machines.
    EXPECT_EQ(ann->CountLog("No crewmates left"), 1);
    for (Machine* m : C().Machines())
        EXPECT_TRUE(m->Logged("Winners: Imposter")) << m->name;
}

// The case with the dead target has to stay last. Nothing in the loop sets the flag back, so a
// later case would be refused for the dead crewmate, whatever it meant to test.
TEST_F(KillMatch, RefusedSwingsGetNoAnswer) {
    Join(2);
    // The bot becomes player 101 and belongs to the host, so ann's machine moves it below.
    ann->Do([&] { ann->Network()->SpawnBot(game::playerType::Imposter); });
    ASSERT_TRUE(C().RunUntil([&] { return PlayerOn(*bob, 101) != nullptr; }));
    struct Case {
        const char* name;
        Vector3 crewmate;
        // Restarts the cooldown on the host's copy alone. Bob's copy is cleared in each case, so
        // his request still goes out and the refusal has to come from the host.
        bool hostCooldown;
        bool targetDead;
        // Puts the bot at x = 2.5, one metre from bob at x = 1.5. Otherwise it waits at (40, 0,
        // 40), out of reach.
        bool impostorNearby;
    };
    const Case cases[] = {
        {"host's copy of the cooldown running", {0, 0, 0}, true, false, false},
        {"no target", {-20, 0, 0}, false, false, false},
        {"only an impostor in reach", {-20, 0, 0}, false, false, true},
        {"target already dead", {0, 0, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(*ann, 1, c.crewmate);
        Place(*bob, 2, {1.5f, 0, 0});
        ann->Do([&] {
            PlayerOn(*ann, 101)->SetPositionRotation(
                c.impostorNearby ? Vector3{2.5f, 0, 0} : Vector3{40, 0, 40}, 0.f);
            PlayerOn(*ann, 101)->BroadCastPosition();
        });
        // Lets the new positions reach all the machines before the cooldowns are set, so this half
        // second does not eat into the timer that the first case needs running.
        C().Run(0.5);
        if (c.hostCooldown)
            PlayerOn(*ann, 2)->AttackCooldownTimer().Reset();
        else
            PlayerOn(*ann, 2)->AttackCooldownTimer().Clear();
        PlayerOn(*bob, 2)->AttackCooldownTimer().Clear();
        // Marks the crewmate dead in the host's stats without playing a kill, so the body still
        // stands within reach.
        if (c.targetDead) ann->Do([&] { PlayerOn(*ann, 1)->Stats()->SetDead(true); });
        // Drops the events of the previous case, so the counts below belong to this swing.
        annSeen.clear();
        bobSeen.clear();
        Swing();
        // The request must have arrived; otherwise the two zero counts would also pass if bob had
        // never swung.
        EXPECT_EQ(Count(NetworkEvents::KillPlayerRequest, annSeen), 1);
        EXPECT_EQ(Count(NetworkEvents::KillPlayerResponse, bobSeen), 0);
        EXPECT_EQ(Count(NetworkEvents::FailedKillResponse, bobSeen), 0);
        EXPECT_FALSE(PlayerOn(*bob, 2)->AttackCooldown().Running());  // the killer's own copy is untouched
    }
}

// Bob stands at x = 28.5, one metre from the Locker's near face, and the crewmate is almost 50 m
// away. The swing can therefore meet the hiding spot but no victim.
TEST_F(KillMatch, ASwingIntoAHidingSpotRestartsTheCooldownOnTheHostAndTheKiller) {
    Join(2);
    Place(*ann, 1, {-20, 0, 0});
    Place(*bob, 2, {28.5f, 0, 0});
    C().Run(0.5);
    Swing();
    ASSERT_EQ(Count(NetworkEvents::FailedKillResponse, bobSeen), 1);
    EXPECT_EQ(Count(NetworkEvents::KillPlayerResponse, bobSeen), 0);
    EXPECT_TRUE(PlayerOn(*ann, 2)->AttackCooldown().Running());
    // Swing runs 0.3 s, so a cooldown restarted at about 3 s still has roughly 2.7 s left. The
    // bounds of 2.5 and 3 leave room for transit, yet fail for a timer that was not restarted.
    const float left = PlayerOn(*bob, 2)->AttackCooldown().CurrentTime();
    EXPECT_GT(left, 2.5f);
    EXPECT_LE(left, 3.f);
}

TEST_F(KillMatch, TwoImpostorsOnOneCrewmateInOneFrameGiveOneKill) {
    Join(2);
    ann->Do([&] { ann->Network()->SpawnBot(game::playerType::Imposter); });
    ASSERT_TRUE(C().RunUntil([&] { return PlayerOn(*bob, 101) != nullptr; }));
    Place(*ann, 1, {0, 0, 0});
    Place(*bob, 2, {1.5f, 0, 0});
    // The crewmate at the origin is 1.5 m from both impostors, so either request would be good on
    // its own.
    ann->Do([&] { PlayerOn(*ann, 101)->SetPositionRotation({-1.5f, 0, 0}, 0.f); });
    C().Run(0.5);
    // Join cleared the cooldowns of player 2 before the bot existed, so the bot's needs clearing
    // here. The host's copy is enough, since the host owns the bot and judges the request.
    PlayerOn(*ann, 101)->AttackCooldownTimer().Clear();
    // Both requests reach the host in the same frame.
    ann->Do([&] {
        ann->Network()->KillPlayerRequest(2, 2);
        // The second argument is the number of the player who asks. The bot belongs to the host,
        // so ann's own number goes with it, just as bob's goes with player 2.
        ann->Network()->KillPlayerRequest(101, ann->Network()->Client().LocalPlayerNumber());
    });
    C().Run(0.5);
    EXPECT_EQ(Count(NetworkEvents::KillPlayerResponse, bobSeen), 1);
    EXPECT_EQ(ann->CountLog("Proceding to kill player globally"), 1);
}

// The victim is in reach and the cooldown is clear, so this kill would be accepted if bob asked
// for it. Ownership is left as the reason to refuse.
TEST_F(KillMatch, AForgedRequestForAnotherPlayersImpostorIsRefused) {
    Join(3);
    Machine& cid = *C().Machines()[2];
    Place(*ann, 1, {0, 0, 0});
    Place(*bob, 2, {1.5f, 0, 0});
    C().Run(0.5);
    cid.Do([&] {
        net::RaiseEventOptions options;
        options.receivers = net::ReceiverGroup::MasterClient;
        cid.Network()->RaiseEvent(NetworkEvents::KillPlayerRequest, net::Value(std::uint8_t{2}), options);
    });
    C().Run(0.5);
    EXPECT_TRUE(ann->Logged("Refused kill request for player 2 from player 3, who does not own it"));
    EXPECT_EQ(Count(NetworkEvents::KillPlayerResponse, bobSeen), 0);
    EXPECT_FALSE(PlayerOn(*ann, 1)->Dead());
}

TEST_F(KillMatch, ALateMachineReplaysTheGhostStateOnceItsPlayerSpawns) {
    Join(3);
    Machine& cid = *C().Machines()[2];
    Place(*ann, 1, {0, 0, 0});
    Place(*bob, 2, {1.5f, 0, 0});
    Place(cid, 3, {-20, 0, 0});
    C().Run(0.5);
    Swing();
    // With the 0.3 s of Swing this makes 11.3 s, just past the 11 s at which the first test finds
    // the ghost.
    C().Run(11.0);  // the kill sequence and the ghost delay
    ASSERT_TRUE(PlayerOn(*bob, 1)->Ghost());

    Machine& dan = JoinPlayWithPlayers(C(), "dan");
    ASSERT_TRUE(C().RunUntil([&] { return PlayerOn(dan, 1) && PlayerOn(dan, 1)->Ghost(); }));
    NetworkedPlayer* ghost = PlayerOn(dan, 1);
    EXPECT_TRUE(ghost->Dead());
    ASSERT_NE(ghost->Avatar(), nullptr);
    EXPECT_FALSE(ghost->Avatar()->Visible());  // dan's own player is alive
    // It was deferred until dan's player existed, then played once.
    EXPECT_NE(dan.Network()->LocalPlayer(), nullptr);
}

TEST_F(KillMatch, InvisibilityIsGrantedByTheHostTimedFromItsSendTimeAndHidesFromImpostors) {
    // Has to come before Join, which builds the cluster from these options.
    options.wire = {300, 0, 0};  // 0.3 s from the server to every machine
    Join(3);
    Machine& cid = *C().Machines()[2];
    NetworkedPlayer* crew = PlayerOn(cid, 3);
    crew->SetAiControlled(true);
    for (Machine* m : C().Machines())
        PlayerOn(*m, 3)->InvisibleCooldownTimer().Clear();
    // A negative value means not granted yet; the wait below ends once the handler has stored the
    // real time left.
    float leftOnGrant = -1.f;
    cid.Do(
        [&] { crew->OnTurnedInvisible.Add([&] { leftOnGrant = crew->InvisibleDuration().CurrentTime(); }); });

    crew->PressInvisibleInput();
    ASSERT_TRUE(C().RunUntil([&] { return leftOnGrant >= 0.f; }, 5));
    // The time left is 9.7 s when the grant arrives after 0.3 s on the wire, which puts a 10 s
    // duration's start at the host's sending. Counting from arrival would give 10 s and fail.
    EXPECT_NEAR(leftOnGrant, 9.7f, 0.03f);
    C().Run(0.5);
    for (Machine* m : C().Machines()) {
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(PlayerOn(*m, 3)->IsInvisible());
        EXPECT_EQ(PlayerOn(*m, 3)->Avatar()->Visible(), m != bob);  // crewmates still see it
    }

    // The kill test passes over it.
    Place(cid, 3, {0, 0, 5});
    Place(*bob, 2, {1.5f, 0, 5});
    Place(*ann, 1, {-20, 0, 0});
    C().Run(1.0);
    bool hitVent = true;
    // Asked on the host's copy, because the host decides kills. Player 3 is 1.5 m from the killer
    // and player 1 more than 20 m away, so a null target means the invisible crewmate was passed
    // over.
    EXPECT_EQ(PlayerOn(*ann, 2)->TestTarget(hitVent), nullptr);
    Swing();
    EXPECT_EQ(Count(NetworkEvents::KillPlayerResponse, bobSeen), 0);

    // Asking again while the host's copy of the cooldown runs is refused and logged.
    C().Run(10.0);
    EXPECT_FALSE(PlayerOn(*ann, 3)->IsInvisible());
    // Invisibility is over but the cooldown is not, so the refusal below is due to the cooldown.
    EXPECT_TRUE(PlayerOn(*ann, 3)->InvisibleCooldown().Running());
    cid.Do(
        [&] { crew->View()->RPC("RequestInvisibleAbilityServer", net::RpcTarget::MasterClient, {}, true); });
    C().Run(1.0);
    EXPECT_TRUE(ann->Logged("Recieved invisible request. Error, player is dead or cooldown not ready"));
    EXPECT_FALSE(PlayerOn(cid, 3)->IsInvisible());

    // Nobody may ask for a crewmate they do not own.
    bob->Do([&] {
        PlayerOn(*bob, 3)->View()->RPC("RequestInvisibleAbilityServer", net::RpcTarget::MasterClient, {},
                                       true);
    });
    C().Run(1.0);
    EXPECT_TRUE(ann->Logged("Refused invisibility request for player 3 from player 2, who does not own it"));
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

// All three players have saved colour 0, so the host must hand out others: players 1, 2 and 3 get
// 0, 1 and 2. Both the player's colour and the one its skinner wears are compared, on all three
// machines.
TEST(PlayerColors, NewPlayersWithTheSameSavedColourWearDifferentOnesOnEveryMachine) {
    Cluster cluster;
    JoinPlayWithPlayers(cluster, "ann");
    JoinPlayWithPlayers(cluster, "bob");
    JoinPlayWithPlayers(cluster, "cid");
    ASSERT_TRUE(cluster.RunUntil([&] {
        for (Machine* m : cluster.Machines())
            for (int id = 1; id <= 3; ++id)
                if (!PlayerOn(*m, id)) return false;
        return true;
    }));
    for (Machine* m : cluster.Machines())
        for (int id = 1; id <= 3; ++id) {
            SCOPED_TRACE(m->name + " player " + std::to_string(id));
            NetworkedPlayer* p = PlayerOn(*m, id);
            EXPECT_EQ(p->SavedColor(), 0);  // nobody has chosen yet
            EXPECT_EQ(p->Color(), id - 1);  // served in the order they joined
            ASSERT_NE(p->Skinner(), nullptr);
            EXPECT_EQ(p->Skinner()->Color(), id - 1);
        }
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

TEST_F(KillMatch, AKillTheOldHostDecidedStandsAfterTheHostChanges) {
    Join(3);
    // Taken before ann is removed, while player 3's machine is still at index 2.
    Machine& cid = *C().Machines()[2];
    C().RemoveMachine(*ann);
    // Both views matter: bob must act as host, and cid must know him as host, because it is cid
    // that judges the senders below.
    ASSERT_TRUE(C().RunUntil(
        [&] { return bob->Network()->IsHost() && cid.Network()->Client().HostNumber() == 2; }, 15));
    // Builds the announcement by hand and feeds it straight to cid, so the sender can be chosen
    // freely. The payload names killer 2 and victim 3.
    auto announce = [&](std::int32_t sender) {
        net::ReceivedEvent e;
        e.code = static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse);
        e.sender = sender;
        e.serverTime = cid.Network()->ServerTime();
        e.payload =
            game::KillResponse{2, 3, cid.Network()->ServerTime(), {0, 0, 0}, 0.f, {1, 0, 0}}.ToPayload();
        cid.Do([&] { cid.Network()->OnEvent(e); });
    };
    announce(3);  // neither host: dropped
    EXPECT_TRUE(cid.Logged("Dropped event 5 from player 3: only the host sends it"));
    EXPECT_FALSE(PlayerOn(cid, 3)->Dead());
    // The sender is the present host, so the event passes the sender check and is dropped for its
    // payload, which holds just two values.
    cid.Do([&] {
        net::ReceivedEvent bad;
        bad.code = static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse);
        bad.sender = 2;
        bad.payload = net::Value(net::ObjectArray{net::Value(std::uint8_t{2}), net::Value(std::uint8_t{3})});
        cid.Network()->OnEvent(bad);
    });
    EXPECT_TRUE(cid.Logged("Dropped event 5 from player 2: malformed payload"));
    EXPECT_FALSE(PlayerOn(cid, 3)->Dead());
    // This has to be the last announcement: it kills player 3, after which the checks that the
    // dropped events left the player alive could no longer hold.
    announce(1);  // the old host's decision, arriving late
    EXPECT_TRUE(cid.Logged("Received kill from server, killer: 2 target:  3"));
    EXPECT_TRUE(PlayerOn(cid, 3)->Dead());
}

}  // namespace
}  // namespace crewfall::test
