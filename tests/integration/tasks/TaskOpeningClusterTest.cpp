// Opening and closing stations through the host: one holder per station, a dead holder's entry
// given up, Escape, requests for someone else's player, completions replayed to a late machine.
#include <gtest/gtest.h>

#include <memory>

#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/render/Camera.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/RoomSettings.h"
#include "game/network/WireTypes.h"
#include "game/player/NetworkedPlayer.h"
#include "game/player/PlayerCommandSources.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "tests/integration/player/PlayerTestMachines.h"
#include "tests/integration/tasks/TaskTestMachines.h"

using namespace crewfall::test;
using game::BaseTask;

namespace {

// Each test starts with six of ten tasks dealt on all three machines and no station open. Holders
// are read from the host's manager, while what a player sees is read from that player's own
// machine.
struct OpeningCluster : ::testing::Test {
    std::unique_ptr<Cluster> cluster;
    std::vector<Tasks> all;  // host (crewmate), impostor, crewmate
    void SetUp() override {
        cluster = std::make_unique<Cluster>(TaskClusterOptions({10, 6, 8}));
        for (const char* name : {"host", "impostor", "crew"})
            all.push_back(TasksOn(JoinPlayWithPlayers(*cluster, name)));
        ASSERT_TRUE(cluster->RunUntil([&] {
            for (const Tasks& t : all)
                if (t.Deck().size() != 6) return false;
            return true;
        }));
    }
    Tasks& host() { return all[0]; }
    Tasks& crew() { return all[2]; }
    // The first deck entry is free only because nobody has opened anything yet. A completion can
    // change the deck, so tests take the id once at the start and keep it.
    std::uint32_t FreeStation() { return host().Deck()[0]; }
    // The host's record decides who holds a station. The answer is 0 when the player holds none,
    // which no station id uses.
    std::uint32_t HeldBy(std::uint8_t player) {
        return host().m->Do([&] { return host().Manager()->GetOpenedTaskByPlayer(player); });
    }
    // The player's command source is replaced by a script with a single step that presses Escape.
    // A new script is installed on each call, so a test can press it more than once.
    void Escape(Tasks& who) {
        game::PlayerCommand press;
        press.escape = true;
        who.Player()->SetCommandSource(std::make_shared<game::ScriptedCommandSource>(
            std::vector<game::ScriptedCommandSource::Step>{{1, press}}));
    }
};

TEST_F(OpeningCluster, TheFirstOfTwoPlayersAskingForAStationGetsItAndTheOtherHearsNothing) {
    const std::uint32_t id = FreeStation();
    // Both requests leave before the cluster runs again, so neither player has seen the other's
    // grant. The test does not assume which one reaches the host first.
    for (Tasks* t : {&crew(), &host()})
        t->m->Do([&] { t->Manager()->OpenTask(*t->Station(id)); });
    // One second covers the trip to the host and back as well as the rig's camera delay of 0.5, so
    // the camera can be checked straight after.
    cluster->Run(1.0);
    const bool crewGot = crew().Manager()->CurrentTask() != nullptr;
    const bool hostGot = host().Manager()->CurrentTask() != nullptr;
    EXPECT_NE(crewGot, hostGot) << "exactly one holder";
    // The remaining steps follow whichever player won, so they hold for either outcome.
    Tasks& winner = crewGot ? crew() : host();
    EXPECT_EQ(HeldBy(winner.PlayerId()), id);

    // The holder's view: frozen, then the task camera at the station after the open delay.
    engine::Camera* camera = winner.Manager()->TaskCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetGameObject().ActiveSelf());
    EXPECT_TRUE(winner.Player()->Locomotion()->IsStateActive("DeathStart"));

    // Closing gives the view back and the station to the next player.
    winner.m->Do([&] { winner.Manager()->CloseTask(false); });
    // Closing has two halves, the player's own view and the host's entry, and both must be gone
    // before the station counts as free.
    ASSERT_TRUE(cluster->RunUntil(
        [&] { return winner.Manager()->CurrentTask() == nullptr && HeldBy(winner.PlayerId()) == 0; }));
    EXPECT_FALSE(camera->GetGameObject().ActiveSelf());
    EXPECT_FALSE(winner.Player()->Locomotion()->IsStateActive("DeathStart"));
}

TEST_F(OpeningCluster, AStationHeldByADeadPlayerIsGivenToTheNextOneWhoAsks) {
    const std::uint32_t id = FreeStation();
    crew().m->Do([&] { crew().Manager()->OpenTask(*crew().Station(id)); });
    ASSERT_TRUE(cluster->RunUntil([&] { return crew().Manager()->CurrentTask() != nullptr; }));
    EXPECT_EQ(HeldBy(crew().PlayerId()), id);
    // The holder dies with the station open (the host writes the fact): its own machine's death
    // step closes the view and tells no one.
    host().m->Do([&] {
        auto* copy = host().m->Network()->GetPlayerById(crew().PlayerId());
        copy->Stats()->SetDead(true);
        copy->Stats()->Update();
    });
    // With no kill on its way the copy takes the dead state after its grace second.
    cluster->Run(1.5);
    ASSERT_TRUE(crew().Player()->Dead());
    EXPECT_EQ(crew().Manager()->CurrentTask(), nullptr);
    EXPECT_EQ(HeldBy(crew().PlayerId()), id) << "the entry waits for the next asker";

    host().m->Do([&] { host().Manager()->OpenTask(*host().Station(id)); });
    ASSERT_TRUE(cluster->RunUntil([&] { return host().Manager()->CurrentTask() == host().Station(id); }));
    // Both entries are checked, since a station given to the new player while the dead one still
    // held it would have two holders.
    EXPECT_EQ(HeldBy(host().PlayerId()), id);
    EXPECT_EQ(HeldBy(crew().PlayerId()), 0u);
}

TEST_F(OpeningCluster, EscapeClosesAnOpenStationAndSendsNothingWithoutOne) {
    // The press without a station comes first because the later, real close writes the same log
    // line, after which its absence could not be tested.
    Escape(crew());
    cluster->Run(0.3);
    EXPECT_FALSE(host().m->Logged("Got request to close task"));

    const std::uint32_t id = FreeStation();
    crew().m->Do([&] { crew().Manager()->OpenTask(*crew().Station(id)); });
    ASSERT_TRUE(cluster->RunUntil([&] { return crew().Manager()->CurrentTask() != nullptr; }));
    Escape(crew());
    ASSERT_TRUE(cluster->RunUntil([&] { return crew().Manager()->CurrentTask() == nullptr; }));
    EXPECT_TRUE(host().m->Logged("Got request to close task (0)"));
    EXPECT_EQ(HeldBy(crew().PlayerId()), 0u);
    // Leaving a station unfinished must not complete it; it goes back to Idle and can be opened
    // again.
    EXPECT_EQ(crew().Station(id)->CompletionStatus(), BaseTask::completionStatus::Idle);
}

TEST_F(OpeningCluster, RequestsForAnotherMachinesPlayerAndEmptyClosesChangeNothing) {
    const std::uint32_t id = FreeStation();
    const std::uint8_t hostId = host().PlayerId();
    // The messages are built by hand so that the player id can be chosen freely. The open request
    // names the host's player from the crewmate's machine; the close request names the sender's
    // own player, who holds nothing.
    crew().m->Do([&] {
        auto* view = crew().List()->GetComponent<game::NetworkView>();
        view->RPC("RequestOpenTaskServer", net::RpcTarget::MasterClient,
                  {game::MakeUIntValue(id), net::Value(hostId)}, true);
        view->RPC("RequestCloseTaskServer", net::RpcTarget::MasterClient,
                  {game::MakeUIntValue(0), net::Value(false), net::Value(crew().PlayerId())}, true);
    });
    cluster->Run(0.5);
    // The refusal names the machine's own player that sent the request, not the player it asked
    // for.
    EXPECT_TRUE(host().m->Logged("Refused open request from P: " + std::to_string(crew().PlayerId())));
    EXPECT_EQ(HeldBy(hostId), 0u);
    EXPECT_TRUE(host().m->Logged("No tasks opened by P: " + std::to_string(crew().PlayerId())));
}

TEST_F(OpeningCluster, ALateMachineCountsTheBufferedCompletionsOnceItsPlayerIsIn) {
    const std::uint32_t id = FreeStation();
    // The host credits a finish only from a player at the station, so the walk has to come before
    // the progress is set.
    StandAt(*cluster, host(), *host().Station(id));
    host().m->Do([&] { host().Manager()->OpenTask(*host().Station(id)); });
    ASSERT_TRUE(cluster->RunUntil([&] { return host().Manager()->CurrentTask() != nullptr; }));
    host().m->Do([&] { host().Station(id)->SetProgress(1.f); });
    // Waiting for the crewmate's count shows that the completion has gone round the network, so
    // the host has had the chance to count its own a second time.
    ASSERT_TRUE(cluster->RunUntil([&] { return crew().List()->GetCompletedTasks() == 1; }));
    EXPECT_EQ(host().List()->GetCompletedTasks(), 1) << "the host's own completion is counted once";
    // This line shows that the repeat did arrive at the host and was dropped, not that it never
    // came.
    EXPECT_TRUE(host().m->Logged("was already completed"));

    // This machine joins after the completion, so its count of 1 can come only from the replayed
    // message.
    Tasks late = TasksOn(JoinPlayWithPlayers(*cluster, "late"));
    ASSERT_TRUE(cluster->RunUntil([&] { return late.List()->GetCompletedTasks() == 1; }));
    // The wait above ends at the first count of 1. A little more time lets a second replay show up
    // as 2 in the last check.
    cluster->Run(0.2);
    // The finished station was replaced by a draw before this machine joined, so equal decks mean
    // that it caught up with that refill too.
    EXPECT_EQ(late.Deck(), host().Deck());
    EXPECT_EQ(late.List()->GetCompletedTasks(), 1);
}

}  // namespace
