// A player whose link drops during a match: its character waits on the other machines, inactive,
// and no bot takes its seat; back within the room's time to live it plays the same character
// with the room's current facts; past it, it lands on the connection-lost screen with the reason.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/match/MatchSeams.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PlayerStats.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

// Serves as a wait condition: one machine outside Play, without a level or without its own
// character makes it false. The character is checked separately because a scene can be active
// before its character has spawned.
bool AllPlaying(Cluster& c) {
    for (Machine* m : c.Machines())
        if (m->ActiveScene() != "Play" || !m->Level() || !m->Network()->LocalPlayer()) return false;
    return true;
}

// The member order matters. The cluster must exist before the references into it, and ann joins
// before bob, which makes ann the host and bob the player 2 that the tests look up by number and
// by log text.
struct Match {
    Cluster cluster;
    Machine& host;
    Machine& guest;
    Match() : host(cluster.JoinLobby("ann")), guest(cluster.JoinLobby("bob")) {
        host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a match that fails to
        // start within 15 s is recorded here but the test body still runs.
        EXPECT_TRUE(cluster.RunUntil([&] { return AllPlaying(cluster); }, 15));
        cluster.Run(1.0);
    }
    // This stays ann's machine even after the host role moves to bob, so it does not mean the
    // room's current host.
    game::NetworkManager& HostNet() { return *host.Network(); }
};

TEST(Rejoin, BackWithinTheTimeToLiveThePlayerPlaysItsOwnCharacterWithTheRoomsFacts) {
    // Both absences end inside the time to live: the next test finds the seat still held after 29
    // s.
    for (double away : {3.0, 20.0}) {
        SCOPED_TRACE(away);
        Match m;
        // Id and role are copied before the cut, and the character is asked for anew after the
        // return, so no check depends on this pointer outliving the rejoin.
        game::NetworkedPlayerBase* before = m.guest.Network()->LocalPlayer();
        ASSERT_TRUE(before);
        const int id = before->Id();
        const game::playerType role = before->Type();
        const size_t players = m.host.Players().size();
        // The log may already hold requests from the lobby and the match start, so the count is a
        // baseline and only a later increase would mean a new character.
        const int spawnRequests = m.guest.CountLog("Asking server to spawn P: 2");
        // Somewhere away from where the room first made the character.
        const engine::Vector3 stood{7.5f, 0.f, -4.f};
        m.guest.Do([&] { before->SetPositionRotation(stood, 90.f); });

        const double cutAt = m.cluster.Now();
        m.cluster.Cut(m.guest, away);
        ASSERT_TRUE(
            m.cluster.RunUntil([&] { return m.host.Logged("lost its connection; its seat is held"); }));
        EXPECT_TRUE(m.guest.Logged("rejoining room 'ROOM' as player 2"));
        // While the guest is away its character waits on the host and nobody takes the seat.
        m.host.Do([&] {
            net::RoomPlayer* seat = m.HostNet().Client().GetPlayer(2);
            // A failed ASSERT inside the lambda leaves only the lambda; the test itself goes on.
            ASSERT_TRUE(seat);
            EXPECT_FALSE(seat->active);
            // The score changes while the guest is cut off, so the 3 it reads after its return can
            // only have come from the room.
            game::PlayerSyncStats::SetScore(*seat, 3);
            game::PlayerSyncStats::Update(m.HostNet().Client(), *seat);
        });
        // The wait for the host's log line has already used part of the absence. For 3 s away this
        // runs 2 s more, which ends before the link returns as long as the host noticed the drop
        // within 1 s.
        m.cluster.Run(away - 1.0);
        EXPECT_EQ(m.host.Players().size(), players);
        EXPECT_TRUE(m.HostNet().GetPlayerById(id));
        // A held seat must not be reported as a departure; the host logs this only once the seat
        // is given up.
        EXPECT_FALSE(m.host.Logged("OnPlayerLeftRoom()"));
        EXPECT_EQ(m.guest.ActiveScene(), "Play") << "the game runs on while it tries to get back";

        ASSERT_TRUE(m.cluster.RunUntil([&] { return m.guest.Logged("Local character back"); }, 5));
        // Counts from the moment the link works again. Cut at 20 s for 3 s and playing at 23.4 s
        // gives 0.4 s, including the wait for the next retry.
        const double networkBackToPlaying = m.cluster.Now() - (cutAt + away);
        m.cluster.Run(1.0);
        game::NetworkedPlayerBase* after = m.guest.Network()->LocalPlayer();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->Id(), id);
        EXPECT_EQ(after->Type(), role);
        EXPECT_TRUE(after->IsMine());
        EXPECT_LT(glm::distance(after->GetTransform().Position(), stood), 0.01f) << "back where it stood";
        EXPECT_NEAR(after->GetTransform().EulerAngles().y, 90.f, 0.5f);
        EXPECT_FALSE(m.guest.Network()->Rejoining());
        EXPECT_TRUE(m.host.Logged("Player 2 is back"));
        // The guest sees the room as it is: every character, the host's facts about it.
        EXPECT_EQ(m.guest.Players().size(), players);
        net::RoomPlayer* self = m.guest.Network()->Client().LocalPlayer();
        ASSERT_TRUE(self);
        EXPECT_EQ(game::PlayerSyncStats::GetScore(*self), 3);
        EXPECT_EQ(m.guest.CountLog("Asking server to spawn P: 2"), spawnRequests) << "no new character";
        // However many retries the absence takes, the drop itself is logged once.
        EXPECT_EQ(m.guest.CountLog("Disconnected: "), 1);
        EXPECT_FALSE(m.guest.Logged("Could not rejoin"));
        const double seconds = m.guest.Network()->LastRejoinSeconds();
        EXPECT_GE(seconds, 0.0);
        EXPECT_LT(seconds, 1.0);
        // Retries come every half second, so the link's return waits for the next one.
        EXPECT_LT(networkBackToPlaying, game::NetworkManager::kRejoinRetrySeconds + 1.0);
        // The %g format prints 3.0 as 3, so the result is named rejoin_after_3s_away; the times
        // are turned from seconds into milliseconds.
        std::printf("RESULT rejoin_after_%gs_away_reconnect_to_playing %.0f ms\n", away, seconds * 1000);
        std::printf("RESULT rejoin_after_%gs_away_link_back_to_playing %.0f ms\n", away,
                    networkBackToPlaying * 1000);
    }
}

TEST(Rejoin, PastTheTimeToLiveThePlayerIsToldWhyAndTheRoomLetsItsCharacterGo) {
    Match m;
    const int id = m.guest.Network()->LocalPlayer()->Id();
    // The outage outlasts the waits below, which add up to at most 29 + 3 + 2 = 34 s, so the link
    // cannot come back during the checks.
    m.cluster.Cut(m.guest, 40.0);
    m.cluster.Run(29.0);
    EXPECT_TRUE(m.HostNet().GetPlayerById(id)) << "still held";
    // The link is still down here, so no message from the room can tell the guest; it has to give
    // up by itself.
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.guest.ActiveScene() == "Lost"; }, 3));
    EXPECT_TRUE(
        m.guest.Logged("Could not rejoin the room: the connection did not come back before the room gave up "
                       "the seat"));
    // The reason is read from the world's registry because the network manager goes away with
    // online play.
    const game::ConnectionLost* lost = m.guest.World().Registry().Get<game::ConnectionLost>();
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->ErrorMessage,
              "Connection Lost: the connection did not come back before the room gave up the seat");
    // The host lets the character go separately from the guest's own decision, hence a wait of its
    // own.
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.HostNet().GetPlayerById(id) == nullptr; }, 2));
    EXPECT_TRUE(m.host.Logged("OnPlayerLeftRoom() bob|2"));
}

TEST(Rejoin, AHostThatDropsHandsTheMatchOverAtOnceAndComesBackAsAGuest) {
    Match m;
    const size_t players = m.guest.Players().size();
    m.cluster.Cut(m.host, 3.0);
    // The handover must come within 2 s of a 3 s cut, so bob is host before ann's link returns.
    // Unlike a seat, the host role is not held for the absent player.
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.guest.Network()->IsHost(); }, 2));
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.host.Logged("Local character back"); }, 6));
    m.cluster.Run(1.0);
    // Coming back does not return the role: ann now plays as a guest in bob's match.
    EXPECT_FALSE(m.HostNet().IsHost());
    EXPECT_TRUE(m.guest.Network()->IsHost());
    EXPECT_EQ(m.host.Players().size(), players) << "the bots come back as the new host's";
    EXPECT_EQ(m.guest.Players().size(), players);
    EXPECT_EQ(m.host.ActiveScene(), "Play");
}

TEST(Rejoin, AHostAloneWithItsBotsGetsTheMatchBackAsItWas) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    // Three characters are ann and two bots. Waiting for the count keeps the cut from falling
    // before the bots have spawned.
    ASSERT_TRUE(cluster.RunUntil([&] { return AllPlaying(cluster) && host.Players().size() == 3; }, 15));
    cluster.Run(1.0);
    game::NetworkManager& net = *host.Network();
    // Kept as a plain number, since the settings are read again after the rejoin and must give
    // exactly this start time.
    const double started = net.GetRoomSettings()->MatchStartTime().Get();
    // The room knows one bot as dead.
    host.Do([&] {
        game::NetworkedPlayerBase* bot = net.GetPlayerById(101);
        ASSERT_TRUE(bot && bot->Stats());
        bot->Stats()->SetDead(true);
        net.GetRoomSettings()->SaveSettings();
    });
    // Gives the saved change time to reach the room before the link goes; cut too early, the room
    // could still know the bot as alive.
    cluster.Run(0.5);

    cluster.Cut(host, 3.0);
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Logged("Local character back"); }, 6));
    cluster.Run(1.0);
    game::NetworkManager& back = *host.Network();
    EXPECT_TRUE(back.IsHost()) << "nobody else was there to take over";
    // A second pair of bots would make this five.
    EXPECT_EQ(host.Players().size(), 3u) << "no second set of bots";
    EXPECT_EQ(back.GetRoomSettings()->MatchStartTime().Get(), started) << "the match clock runs on";
    game::NetworkedPlayerBase* bot = back.GetPlayerById(101);
    ASSERT_TRUE(bot && bot->Stats());
    EXPECT_TRUE(bot->Stats()->GetDead()) << "the room's facts stand";
}

TEST(Rejoin, AwayAtTheEndThePlayerStillHearsTheWinnersAndAwayAtTheRematchItFollowsToTheLobby) {
    Match m;
    // Away across the time limit: the match ends without it.
    m.cluster.Run(m.host.Level()->TimeLeft() - 2.0);
    // The cut starts about 2 s before the time limit and lasts 6 s, so the match ends while the
    // guest is away and its link returns about 4 s later.
    m.cluster.Cut(m.guest, 6.0);
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.host.Level()->GameOver(); }, 5));
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.guest.Logged("Local character back"); }, 10));
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.guest.Level() && m.guest.Level()->GameOver(); }, 2));
    EXPECT_EQ(m.guest.Level()->Winners(), game::playerType::Imposter);
    // Learning the result late must still announce it exactly once.
    EXPECT_EQ(m.guest.CountLog("Winners: Imposter"), 1);

    // Away when the host takes the room back to the lobby: once back it follows.
    m.cluster.Cut(m.guest, 4.0);
    // The rematch starts half a second into a 4 s cut, and the host must reach the lobby within 2
    // s, so the guest misses the whole move.
    m.cluster.Run(0.5);
    m.host.Do([&] { m.HostNet().HostRematch(); });
    ASSERT_TRUE(m.cluster.RunUntil([&] { return m.host.ActiveScene() == "Lobby"; }, 2));
    ASSERT_TRUE(m.cluster.RunUntil(
        [&] { return m.guest.ActiveScene() == "Lobby" && m.guest.Network()->LocalPlayer(); }, 10));
    EXPECT_TRUE(m.guest.Logged("The match ended while we were away; back to the lobby"));
    m.cluster.Run(1.0);
    EXPECT_EQ(m.guest.ActiveScene(), "Lobby");
    // Two means ann and bob alone: a leftover bot or a second copy of bob would raise the count.
    EXPECT_EQ(m.host.Players().size(), 2u);
    EXPECT_EQ(m.guest.Players().size(), 2u);
}

TEST(Rejoin, AStoppingServerSendsEveryMachineToTheConnectionLostScreenAtOnce) {
    Match m;
    // Here the server announces its end, unlike a cut link, so the machines must go to the lost
    // screen without trying to rejoin.
    m.cluster.Server().SayGoodbye();
    ASSERT_TRUE(m.cluster.RunUntil(
        [&] { return m.host.ActiveScene() == "Lost" && m.guest.ActiveScene() == "Lost"; }, 1));
    for (Machine* machine : {&m.host, &m.guest}) {
        EXPECT_FALSE(machine->Logged("rejoining room")) << "the room went with the server";
        const game::ConnectionLost* lost = machine->World().Registry().Get<game::ConnectionLost>();
        ASSERT_TRUE(lost);
        EXPECT_EQ(lost->ErrorMessage, "Connection Lost: the room service is stopping");
    }
}

}  // namespace
}  // namespace crewfall::test
