// The online match end to end: the lobby countdown with its cached start, a late joiner, the
// confirmation into the play scene, the host's bots, the time limit, the winners and the rematch.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

// True when each machine shows the scene and has its level manager and its own character there.
// The scene is tested first, so machines elsewhere end the check early. One that is in the scene
// must have a network manager, since that pointer is used unchecked.
bool AllIn(Cluster& c, const std::string& scene) {
    for (Machine* m : c.Machines())
        if (m->ActiveScene() != scene || !m->Level() || !m->Network()->LocalPlayer()) return false;
    return true;
}

// Starts the match from the host's lobby and runs until every machine plays.
void StartMatch(Cluster& c, Machine& host) {
    // The host must still be in the lobby, because the countdown component is looked up there and
    // used at once.
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    // Fifteen seconds leave room for the 5 second countdown, the confirmation and the scene
    // change. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(c.RunUntil([&] { return AllIn(c, "Play"); }, 15));
}

// Follows one start through its stages: the countdown on two machines, a third that joins halfway,
// the change to the play scene, the bots, and the lock that keeps a fourth machine out.
TEST(MatchFlow, CountdownReachesALateJoinerShortenedAndConfirmationLoadsThePlaySceneEverywhere) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    cluster.Run(2.0);
    EXPECT_EQ(host.CountLog("Countdown started"), 1);
    EXPECT_EQ(guest.CountLog("Countdown started"), 1);
    EXPECT_TRUE(host.Logged("Chosen impostors:"));

    // The late joiner gets the cached start and counts down from where the others are.
    Machine& late = cluster.JoinLobby("cid");
    ASSERT_EQ(late.CountLog("Countdown started"), 1);
    // The countdown began at 5 seconds and has run for at least 2, plus the time the third machine
    // took to join, so less than 3 must be left. A late joiner that started from the full 5 would
    // fail the comparison below.
    float hostLeft = host.Find<game::LobbyCountdown>()->Countdown().CurrentTime();
    float lateLeft = late.Find<game::LobbyCountdown>()->Countdown().CurrentTime();
    EXPECT_LT(hostLeft, 3.f);
    EXPECT_NEAR(lateLeft, hostLeft, 0.2f);

    ASSERT_TRUE(cluster.RunUntil([&] { return AllIn(cluster, "Play"); }, 10));
    for (Machine* m : cluster.Machines())
        EXPECT_EQ(m->Level()->GameMode(), game::gameMode::Multiplayer) << m->name;

    // The host spawns the room's bots (one crewmate, one impostor by default); every machine
    // numbers them alike.
    ASSERT_TRUE(cluster.RunUntil([&] {
        // Three people and two bots make five. The bots come from the host over the network, so
        // the other machines may see them some frames after the scene has loaded.
        for (Machine* m : cluster.Machines())
            if (m->Players().size() != 5) return false;
        return true;
    }));
    cluster.Run(0.1);
    for (Machine* m : cluster.Machines()) {
        // Bots are numbered from 101, apart from the people's player numbers: here 101 is the
        // crewmate and 102 the impostor.
        game::NetworkedPlayerBase* crewBot = m->Network()->GetPlayerById(101);
        game::NetworkedPlayerBase* impBot = m->Network()->GetPlayerById(102);
        ASSERT_TRUE(crewBot && impBot) << m->name;
        EXPECT_TRUE(crewBot->IsBot());
        EXPECT_EQ(crewBot->Type(), game::playerType::Crewmate);
        EXPECT_EQ(impBot->Type(), game::playerType::Imposter);
        EXPECT_EQ(impBot->GetGameObject().Name(), "P102 (Imposter) | BOT") << m->name;
    }
    // The started match is locked: nobody joins any more.
    Machine& outsider = cluster.AddMachine("dan");
    game::NetworkManager& dan = cluster.GoOnline(outsider);
    ASSERT_TRUE(
        cluster.RunUntil([&] { return dan.Client().State() == net::ClientState::ConnectedToMaster; }));
    bool refused = false;
    // Assigning the callback replaces the one set before on this client. It refers to the local
    // variable refused, and the outsider is removed before that goes out of scope.
    dan.Client().Callbacks().onJoinRoomFailed = [&](net::ErrorCode, const std::string&) { refused = true; };
    outsider.Do([&] { dan.JoinRoom("ROOM"); });
    // Waits for either outcome, so a machine that is let in by mistake fails the next check at
    // once and does not run into the time limit.
    ASSERT_TRUE(cluster.RunUntil([&] { return refused || dan.Client().InRoom(); }));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(host.Network()->Client().CurrentRoom()->open);
    EXPECT_FALSE(host.Network()->Client().CurrentRoom()->visible);
    cluster.RemoveMachine(outsider);

    // Every machine counts the time limit from the host's start of the play scene.
    EXPECT_NEAR(host.Level()->TimeLeft(), guest.Level()->TimeLeft(), 0.1);
    // The limit is one minute. The tolerance of a second covers the time spent on the bots and the
    // refused join since the scene started.
    EXPECT_NEAR(host.Level()->TimeLeft(), 60.0, 1.0);
}

// A start signal left in the room's cache would reach the third machine as it joins and begin a
// countdown there. Its log must stay free of one.
TEST(MatchFlow, CancellingTheStartEmptiesTheRoomCache) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    cluster.Run(1.0);
    host.Do([&] { host.Find<game::LobbyCountdown>()->CancelMatch(); });
    cluster.Run(1.0);
    EXPECT_FALSE(host.Find<game::LobbyCountdown>()->Countdown().Running());
    EXPECT_FALSE(guest.Find<game::LobbyCountdown>()->Countdown().Running());
    Machine& late = cluster.JoinLobby("cid");
    // Six seconds are longer than the whole 5 second countdown, so a start that was still alive
    // somewhere would have moved a machine out of the lobby by now.
    cluster.Run(6.0);
    EXPECT_FALSE(late.Logged("Countdown started"));
    for (Machine* m : cluster.Machines())
        EXPECT_EQ(m->ActiveScene(), "Lobby") << m->name;
}

TEST(MatchFlow, TimeLimitEndsTheMatchOnceAndARematchCarriesTheSettingsBackToTheLobby) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    host.Do([&] {
        game::RoomSettings* room = host.Network()->GetRoomSettings();
        // A value to recognise later: it has to survive the match and the rematch on both
        // machines. SaveSettings has to run before the start.
        room->TotalTasks().Set(4);
        room->SaveSettings();
    });
    StartMatch(cluster, host);
    // The minute is checked from both sides: after 58 seconds the match still runs, and after 4
    // more, at 62, the time is up.
    cluster.Run(58.0);
    EXPECT_FALSE(host.Level()->GameOver());
    cluster.Run(4.0);
    EXPECT_TRUE(host.Logged("Time Over!!!"));
    // The host may find the time up again until its own announcement comes back; it is sent once.
    EXPECT_GE(host.CountLog("Time is up, Impostors won"), 1);
    cluster.Run(2.0);
    for (Machine* m : cluster.Machines()) {
        // Exactly one line per machine shows that a repeated finding on the host does not announce
        // the winners twice.
        EXPECT_EQ(m->CountLog("Winners: Imposter"), 1) << m->name;
        EXPECT_TRUE(m->Level()->GameOver());
        EXPECT_EQ(m->Level()->Winners(), game::playerType::Imposter);
    }

    // Rematch: the host goes back at once; the guest follows when it accepts.
    guest.Do([&] { guest.Level()->AcceptRematch(); });  // nothing was offered yet
    cluster.Run(0.5);
    // Accepting without an offer must change nothing, so the guest is still in the play scene.
    EXPECT_EQ(guest.ActiveScene(), "Play");
    host.Do([&] { host.Network()->HostRematch(); });
    // The offer has to arrive before the guest accepts, or the call would be ignored like the one
    // above.
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.Level()->RematchFired(); }));
    EXPECT_EQ(host.ActiveScene(), "Lobby");
    guest.Do([&] { guest.Level()->AcceptRematch(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return AllIn(cluster, "Lobby"); }));
    cluster.Run(0.5);
    EXPECT_TRUE(host.Logged("Setup presettings"));
    EXPECT_EQ(host.Network()->GetRoomSettings()->TotalTasks().Get(), 4);
    EXPECT_EQ(guest.Network()->GetRoomSettings()->TotalTasks().Get(), 4);
    // The two people only: the bots of the first match must not come along to the lobby.
    EXPECT_EQ(guest.Players().size(), 2u);
    // The rematch opened the room again.
    EXPECT_TRUE(cluster.RunUntil([&] { return guest.Network()->Client().CurrentRoom()->open; }));
    EXPECT_TRUE(guest.Network()->Client().CurrentRoom()->visible);

    // The second match numbers its bots from 101 again.
    StartMatch(cluster, host);
    ASSERT_TRUE(cluster.RunUntil([&] { return guest.Players().size() == 4; }));
    EXPECT_NE(guest.Network()->GetPlayerById(101), nullptr);
    EXPECT_NE(guest.Network()->GetPlayerById(102), nullptr);
    // Had the numbering gone on from the first match, the last bot would be 104, not 102.
    EXPECT_EQ(host.Network()->LastBotId(), 102);
}

// With one impostor seat and no bots, the only person gets that seat and no crewmate exists. The
// match has to end by the check at its start.
TEST(MatchFlow, ALoneImpostorsMatchEndsAtTheStart) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    host.Do([&] {
        game::RoomSettings* room = host.Network()->GetRoomSettings();
        room->TotalImpostors().Set(1);
        room->CrewmateBots().Set(0);  // no crew seat taken
        room->ImpostorBots().Set(0);
        room->SaveSettings();
    });
    StartMatch(cluster, host);
    ASSERT_EQ(host.Network()->LocalPlayer()->Type(), game::playerType::Imposter);
    // Three seconds are far below the one minute limit, so running out of time cannot be what ends
    // this match.
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Level()->GameOver(); }, 3)) << "not at the time limit";
    EXPECT_EQ(host.CountLog("No crewmates left"), 1);
    EXPECT_EQ(host.Level()->Winners(), game::playerType::Imposter);
}

// The machines go straight into the play scene, where the second player is the only impostor. Its
// leaving ends the match for the crew.
TEST(MatchFlow, TheLastImpostorLeavingHandsTheCrewTheWin) {
    Cluster cluster;
    Machine& host = cluster.JoinPlay("ann");
    Machine& impostor = cluster.JoinPlay("bob");
    Machine& crew = cluster.JoinPlay("cid");
    ASSERT_EQ(host.Network()->GetPlayerById(2)->Type(), game::playerType::Imposter);
    cluster.RemoveMachine(impostor);
    // Waits for the machine that is not the host, since it learns the result only through the
    // host's announcement.
    ASSERT_TRUE(cluster.RunUntil([&] { return crew.Logged("Winners: "); }));
    cluster.Run(0.5);
    EXPECT_TRUE(host.Logged("Player leave, check if game should end"));
    EXPECT_EQ(host.CountLog("No impostors left"), 1);
    EXPECT_EQ(host.CountLog("Winners: Crewmate"), 1);
    EXPECT_EQ(crew.CountLog("Winners: Crewmate"), 1);
    // Only the host judges the end after somebody leaves; the other machine just receives the
    // winners.
    EXPECT_FALSE(crew.Logged("Player leave, check if game should end"));
}

// The leaver is both the last crewmate and the host, so the remaining machine has to take over as
// host and then make the check itself.
TEST(MatchFlow, TheLastCrewmateLeavingHandsTheNewHostTheImpostorsWin) {
    Cluster cluster;
    Machine& crew = cluster.JoinPlay("ann");
    Machine& impostor = cluster.JoinPlay("bob");
    cluster.RemoveMachine(crew);
    ASSERT_TRUE(cluster.RunUntil([&] { return impostor.Logged("Winners: "); }));
    EXPECT_TRUE(impostor.Network()->IsHost());
    EXPECT_EQ(impostor.CountLog("No crewmates left"), 1);
    EXPECT_EQ(impostor.CountLog("Winners: Imposter"), 1);
}

TEST(MatchFlow, WithoutCustomSettingsTimeIsNotWatchedButALaterCheckTestsItFirst) {
    Cluster cluster;
    Machine& host = cluster.JoinPlay("ann");
    Machine& impostor = cluster.JoinPlay("bob");
    cluster.JoinPlay("cid");
    // Passes the one minute limit by 2 seconds. TimeLeft falls below zero, yet nothing ends the
    // match, because no custom settings were saved and the time is not watched.
    cluster.Run(62.0);
    EXPECT_FALSE(host.Logged("Time Over!!!"));
    EXPECT_FALSE(host.Level()->GameOver());
    EXPECT_LT(host.Level()->TimeLeft(), 0.0);
    // The impostor leaves; the check that follows finds the (default) minute over first.
    cluster.RemoveMachine(impostor);
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Logged("Winners: "); }));
    // The order of the checks decides the winner here: the last impostor has just left, but the
    // time is tested first and gives the impostors the win.
    EXPECT_EQ(host.CountLog("Time is up, Impostors won"), 1);
    EXPECT_FALSE(host.Logged("No impostors left"));
    EXPECT_EQ(host.Level()->Winners(), game::playerType::Imposter);
}

TEST(MatchFlow, BotsMoveToTheNewHostWithTheRoom) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& heir = cluster.JoinLobby("bob");
    StartMatch(cluster, host);
    // Two people and two bots make four. All have to be known to the heir before the host leaves,
    // or the change of owner could not be seen.
    ASSERT_TRUE(cluster.RunUntil([&] { return heir.Players().size() == 4; }));
    EXPECT_FALSE(heir.Network()->GetPlayerById(101)->IsMine());
    cluster.RemoveMachine(host);
    ASSERT_TRUE(cluster.RunUntil([&] { return heir.Network()->IsHost(); }));
    cluster.Run(0.5);
    ASSERT_NE(heir.Network()->GetPlayerById(101), nullptr);
    ASSERT_NE(heir.Network()->GetPlayerById(102), nullptr);
    // The bots were the old host's a moment ago. They stay under the same ids and now belong to
    // the new one.
    EXPECT_TRUE(heir.Network()->GetPlayerById(101)->IsMine());
    EXPECT_EQ(heir.Network()->GetPlayerById(1), nullptr);  // the leaver's character went with it
}

TEST(MatchFlow, AMatchWhoseHostLeftStillEndsOnTimeWithOneAgreedWinner) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    Machine& cid = cluster.JoinLobby("cid");
    StartMatch(cluster, host);
    cluster.Run(20.0);
    cluster.RemoveMachine(host);
    // Either remaining machine may become host, so the test accepts both and finds out which one
    // it was further down.
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Network()->IsHost() || cid.Network()->IsHost(); }));
    // The default minute runs out under the new host.
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Level()->GameOver() && cid.Level()->GameOver(); }, 60));
    cluster.Run(1.0);
    for (Machine* m : {&bob, &cid}) {
        EXPECT_EQ(m->CountLog("Winners: "), 1) << m->name;
        EXPECT_EQ(m->Level()->Winners(), game::playerType::Imposter) << m->name;
    }
    Machine& heir = bob.Network()->IsHost() ? bob : cid;
    EXPECT_TRUE(heir.Logged("Time Over!!!"));
}

TEST(MatchFlow, AHostLeavingDuringTheCountdownLeavesTheNewHostToStartWithBotsAndTheChosenImpostors) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    Machine& cid = cluster.JoinLobby("cid");
    host.Do([&] {
        game::RoomSettings* room = host.Network()->GetRoomSettings();
        // Five seats for three people and two bots: both impostors have to be people, and the
        // three crewmates are one person and the two bots.
        room->TotalImpostors().Set(2);
        room->ImpostorBots().Set(0);
        room->TotalCrewmates().Set(3);
        room->CrewmateBots().Set(2);
        room->SaveSettings();
    });
    // Lets the saved settings reach the other machines before the start, as one of them will have
    // to finish it.
    cluster.Run(0.3);
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    cluster.Run(1.0);
    // Copies the choice while the first host is still there, to compare it with the roles handed
    // out after it has left.
    const net::ByteArray chosen = bob.Do([&] { return bob.Network()->GetRoomSettings()->ChosenImpostors().Get(); });
    ASSERT_EQ(chosen.size(), 2u);
    cluster.RemoveMachine(host);
    ASSERT_TRUE(cluster.RunUntil([&] { return AllIn(cluster, "Play"); }, 15));
    Machine& heir = bob.Network()->IsHost() ? bob : cid;
    ASSERT_TRUE(heir.Network()->IsHost());
    // Two humans and the two crewmate bots, on every machine.
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Players().size() == 4 && cid.Players().size() == 4; }));
    for (Machine* m : {&bob, &cid})
        for (std::int32_t id : {2, 3}) {
            // The choice may include player 1, who is gone. If it is 1 and 3, player 3 must be an
            // impostor and player 2 a crewmate; if it is 2 and 3, both are impostors.
            const bool impostor = std::find(chosen.begin(), chosen.end(), id) != chosen.end();
            EXPECT_EQ(m->Network()->GetPlayerById(id)->Type(),
                      impostor ? game::playerType::Imposter : game::playerType::Crewmate)
                << m->name << " P" << id;
        }
    EXPECT_NE(bob.Network()->GetPlayerById(101), nullptr);
    EXPECT_NE(bob.Network()->GetPlayerById(102), nullptr);
}

// Both machines end their connection themselves, but by different ways. GoOffline leads to the
// connection lost scene with its message, while MainMenu leads to the menu and logs no disconnect.
// The network manager is gone in both cases.
TEST(MatchFlow, ALostConnectionShowsTheConnectionLostSceneButTheMainMenuDoesNot) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    guest.Do([&] { guest.Network()->GoOffline(); });
    cluster.Run(0.1);
    EXPECT_TRUE(guest.Logged("Disconnected: DisconnectByClient"));
    EXPECT_EQ(guest.ActiveScene(), "Lost");
    EXPECT_EQ(guest.Network(), nullptr);
    ASSERT_NE(guest.World().Registry().Get<game::ConnectionLost>(), nullptr);
    EXPECT_EQ(guest.World().Registry().Get<game::ConnectionLost>()->ErrorMessage, "Connection Lost");

    host.Do([&] { host.Level()->MainMenu(); });
    cluster.Run(0.1);
    EXPECT_EQ(host.ActiveScene(), "Menu");
    EXPECT_EQ(host.Network(), nullptr);
    EXPECT_FALSE(host.Logged("Disconnected: "));
}

}  // namespace
}  // namespace crewfall::test
