// Automatic play alone: the host waits a moment in the lobby, then fills the free seats with bots
// and starts; a second person in time gets the lobby's usual start instead.
#include <gtest/gtest.h>

#include "game/ai/LobbyBotFill.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RoomSettings.h"
#include "tests/integration/Cluster.h"

namespace {

using namespace crewfall::test;

int Bots(Machine& m) {
    int n = 0;
    for (game::NetworkedPlayerBase* p : m.Players()) n += p->IsBot();
    return n;
}

ClusterOptions AutomaticPlay() {
    ClusterOptions o;
    o.scenes.lobbyAutoStart = true;
    o.scenes.crewmatePoints = 10;
    o.prepare = [](engine::World& w) { game::LobbyBotFill::InstallForAutomaticPlay(w); };
    return o;
}

TEST(LobbyBotFill, ALoneHostStartsAfterTheWaitWithBotsInTheFreeSeats) {
    Cluster cluster(AutomaticPlay());
    Machine& ann = cluster.JoinLobby("ann");
    cluster.Run(4.0);
    EXPECT_EQ(ann.ActiveScene(), "Lobby");  // still waiting for somebody
    ASSERT_TRUE(cluster.RunUntil([&] { return ann.ActiveScene() == "Play" && Bots(ann) == 9; }, 20));
    game::RoomSettings* room = ann.Network()->GetRoomSettings();
    EXPECT_TRUE(room->CustomSettings().Get());
    EXPECT_EQ(room->ImpostorBots().Get(), 2);
    EXPECT_EQ(room->CrewmateBots().Get(), 7);
    EXPECT_EQ(ann.Network()->LocalPlayer()->Type(), game::playerType::Crewmate);
    EXPECT_TRUE(ann.Logged("Nobody else came: starting with 9 bots in the free seats"));
}

TEST(LobbyBotFill, ASecondPersonInTimeStartsTheUsualWay) {
    Cluster cluster(AutomaticPlay());
    Machine& ann = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    ASSERT_TRUE(cluster.RunUntil([&] { return ann.ActiveScene() == "Play" && bob.ActiveScene() == "Play"; }, 20));
    cluster.Run(1.0);
    // The lobby's own settings hold (its default bot counts), not the lone host's fill.
    EXPECT_FALSE(ann.Logged("Nobody else came"));
    EXPECT_NE(ann.Network()->GetRoomSettings()->CrewmateBots().Get(), 7);
    EXPECT_LT(Bots(ann), 9);
}

// The lobby the rematch opens has a countdown of its own: the fill there must reach it, not the
// last lobby's, which is gone.
TEST(LobbyBotFill, BackInTheLobbyAfterARematchTheLoneHostFillsItAgain) {
    Cluster cluster(AutomaticPlay());
    Machine& ann = cluster.JoinLobby("ann");
    ASSERT_TRUE(cluster.RunUntil([&] { return ann.ActiveScene() == "Play" && Bots(ann) == 9; }, 20));
    ann.Do([&] { ann.Network()->HostRematch(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return ann.ActiveScene() == "Lobby"; }, 10));
    EXPECT_NE(ann.Find<game::LobbyCountdown>(), nullptr);
    ann.Do([&] { EXPECT_EQ(game::LobbyCountdown::Instance(ann.World()), ann.Find<game::LobbyCountdown>()); });
    ASSERT_TRUE(cluster.RunUntil([&] { return ann.ActiveScene() == "Play"; }, 20));
    EXPECT_EQ(ann.CountLog("Nobody else came"), 2);
}

// Held off, the fill leaves the lone host waiting for people.
TEST(LobbyBotFill, ANegativeWaitNeverFills) {
    ClusterOptions o = AutomaticPlay();
    o.prepare = [](engine::World& w) { game::LobbyBotFill::InstallForAutomaticPlay(w, -1.f); };
    Cluster cluster(o);
    Machine& ann = cluster.JoinLobby("ann");
    cluster.Run(30.0);
    EXPECT_EQ(ann.ActiveScene(), "Lobby");
    EXPECT_FALSE(ann.Logged("Nobody else came"));
}

}  // namespace
