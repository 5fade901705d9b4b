// The crew's deck and sabotage across machines: one deck and the same refills everywhere, the
// match's end on the last completion, the host's sabotage checks and the lock shown on crewmate
// and impostor machines.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksLeft.h"
#include "game/tasks/TasksManager.h"
#include "tests/integration/player/PlayerTestMachines.h"
#include "tests/integration/tasks/TaskTestMachines.h"

using namespace crewfall::test;
using game::BaseTask;

namespace {

// A crewmate's whole use of a station: the walk up to it, the open request, the host's grant,
// the minigame's finish.
bool PlayStation(Cluster& cluster, Tasks& who, std::uint32_t id) {
    BaseTask* station = who.Station(id);
    if (!station) return false;
    StandAt(cluster, who, *station);
    who.m->Do([&] { who.Manager()->OpenTask(*station); });
    if (!cluster.RunUntil([&] { return who.Manager()->CurrentTask() == station; }, 3)) return false;
    // True says only that this machine finished the minigame; the completion still has to reach
    // the others, so callers follow with AllCounted.
    who.m->Do([&] { station->SetProgress(1.f); });
    return true;
}

bool AllCounted(Cluster& cluster, const std::vector<Tasks>& all, int count) {
    // The match must be exact: a machine that counted one completion twice never equals the
    // expected number, and the wait runs out instead of passing.
    return cluster.RunUntil(
        [&] {
            for (const Tasks& t : all)
                if (t.List()->GetCompletedTasks() != count) return false;
            return true;
        },
        5);
}

// Each test picks its own deck size and cooldown, so the machines come up in Start and not in
// SetUp. A test that builds its own cluster leaves the list of machines empty and must not use
// host(), impostor() or crew().
struct DeckCluster : ::testing::Test {
    std::unique_ptr<Cluster> cluster;
    std::vector<Tasks> all;  // host (crewmate), impostor, crewmate
    void Start(const TaskScene& scene, float cooldown = 2.f) {
        cluster = std::make_unique<Cluster>(TaskClusterOptions(scene, cooldown));
        // The order of joining matters: the accessors below go by position in the list, and the
        // role checks at the end of Start confirm that the second machine got the impostor.
        for (const char* name : {"host", "impostor", "crew"})
            all.push_back(TasksOn(JoinPlayWithPlayers(*cluster, name)));
        // The deck shows at most the concurrent limit: {10, 6, 8} waits for 6 stations on each
        // machine, {4, 6, 8} for 4.
        const std::size_t dealt = static_cast<std::size_t>(std::min(scene.taskCount, scene.maxConcurrent));
        ASSERT_TRUE(cluster->RunUntil([&] {
            for (const Tasks& t : all)
                if (t.Deck().size() != dealt) return false;
            return true;
        }));
        ASSERT_EQ(all[1].Player()->Type(), game::playerType::Imposter);
        ASSERT_EQ(all[2].Player()->Type(), game::playerType::Crewmate);
    }
    Tasks& host() { return all[0]; }
    Tasks& impostor() { return all[1]; }
    Tasks& crew() { return all[2]; }
};

TEST_F(DeckCluster, EveryMachineHoldsTheSameDeckAndRefillsItInStep) {
    // Ten tasks with six shown at once leave 10 - 6 = 4 for refills. With eight stations, two
    // start undealt, and a finished station has to be dealt again to reach ten.
    Start({10, 6, 8});
    EXPECT_EQ(impostor().Deck(), host().Deck());
    EXPECT_EQ(crew().Deck(), host().Deck());
    EXPECT_EQ(crew().List()->Seed(), host().List()->Seed());
    EXPECT_TRUE(crew().m->Logged("Player spawned, setup tasks"));

    // Stations that are not dealt are retired everywhere.
    for (std::uint32_t id = 1; id <= 8; ++id) {
        const auto deck = host().Deck();
        const bool dealt = std::find(deck.begin(), deck.end(), id) != deck.end();
        // The comparison works both ways: an undealt station must already read Complete, and a
        // dealt one must not.
        for (const Tasks& t : all)
            EXPECT_EQ(t.Station(id)->CompletionStatus() == BaseTask::completionStatus::Complete, !dealt)
                << id;
    }

    // Four completions are each replaced by a draw, the same one everywhere; then lines only turn.
    for (int round = 1; round <= 5; ++round) {
        // The crewmate plays rounds 1, 3 and 5 and the host 2 and 4, so completions come from a
        // client as well as from the host itself.
        Tasks& who = round % 2 ? crew() : host();
        // The first idle station in the player's own deck is taken. Station ids start at 1, so 0
        // can mean that none was found.
        const std::uint32_t id = [&] {
            for (BaseTask* t : who.List()->ChosenTasks())
                if (t->CompletionStatus() == BaseTask::completionStatus::Idle) return t->Id();
            return 0u;
        }();
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(PlayStation(*cluster, who, id)) << round;
        ASSERT_TRUE(AllCounted(*cluster, all, round)) << round;
        // AllCounted stops as soon as the counts agree, so a moment more lets the refill settle
        // before the decks are compared.
        cluster->Run(0.1);
        SCOPED_TRACE(round);
        EXPECT_EQ(host().Deck().size(), 6u);
        EXPECT_EQ(impostor().Deck(), host().Deck());
        EXPECT_EQ(crew().Deck(), host().Deck());
        const auto deck = host().Deck();
        // A draw may bring back the very station just finished. Its id is then still in the deck
        // but its status is no longer Complete, so either sign counts as a replacement.
        const bool replaced = std::find(deck.begin(), deck.end(), id) == deck.end() ||
                              host().Station(id)->CompletionStatus() != BaseTask::completionStatus::Complete;
        // In round 5 the four spare tasks are used up, so the finished station stays in the deck
        // and stays Complete.
        EXPECT_EQ(replaced, round <= 4);
    }
    EXPECT_EQ(host().m->CountLog("Adding next task from pool: "), 4);
    // The impostor completes nothing in this test, yet its machine has to make the same four
    // draws.
    EXPECT_EQ(impostor().m->CountLog("Adding next task from pool: "), 4);
}

TEST_F(DeckCluster, AFourTaskDeckNeverRefillsAndEndsOnTheFourthCompletion) {
    // Four tasks fit under the limit of six, so all are dealt at once and nothing is left to draw.
    Start({4, 6, 8});
    const auto deck = host().Deck();
    // The HUD's count on every machine, and its call on each completion.
    std::vector<int> calls(all.size(), 0);
    for (std::size_t k = 0; k < all.size(); ++k) {
        auto* left = all[k].m->World().Provider<game::ITasksLeft>(game::kTasksLeftName);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->TasksLeft(), 4);
        // The index is captured by value because the loop variable moves on, while the counters
        // are shared by reference.
        left->AddTaskCompletedListener([&calls, k] { ++calls[k]; });
    }
    for (int i = 0; i < 4; ++i) {
        // Reading ids from the deck copied at the start works only because this deck never
        // changes; the crewmate takes entries 0 and 2, the host 1 and 3.
        ASSERT_TRUE(PlayStation(*cluster, i % 2 ? host() : crew(), deck[i]));
        ASSERT_TRUE(AllCounted(*cluster, all, i + 1));
        for (std::size_t k = 0; k < all.size(); ++k) {
            // After i + 1 completions 4 - (i + 1) = 3 - i remain, down to 0. The counter is
            // fetched by type here and by name above, so both lookups are exercised.
            EXPECT_EQ(all[k].m->World().Registry().Get<game::ITasksLeft>()->TasksLeft(), 3 - i) << k;
            EXPECT_EQ(calls[k], i + 1) << k;
        }
        EXPECT_EQ(host().Deck(), deck) << "no refill";
        // Only the first three completions are checked here; the end of the match after the fourth
        // may take time to reach each machine and is waited for below.
        if (i < 3) {
            EXPECT_FALSE(host().m->Level()->GameOver());
        }
    }
    ASSERT_TRUE(cluster->RunUntil([&] {
        for (const Tasks& t : all)
            if (!t.m->Level()->GameOver()) return false;
        return true;
    }));
    for (const Tasks& t : all)
        EXPECT_EQ(t.m->Level()->Winners(), game::playerType::Crewmate);
}

TEST_F(DeckCluster, TheHostRefusesSabotageDuringTheCooldownFromCrewmatesOutOfRangeAndWhileLocked) {
    Start({6, 6, 8}, 2.f);
    // The request is sent as a bare RPC, without TrySabotageTask, so it reaches the host whoever
    // sends it. The index is a position in the rig's list of challenge stations, not a station id:
    // 0 is the only entry and 3 is past the end.
    auto sabotage = [&](Tasks& who, std::uint8_t index) {
        who.m->Do([&] {
            who.List()->GetComponent<game::NetworkView>()->RPC(
                "RequestSabotageServer", net::RpcTarget::MasterClient, {net::Value(index)}, true);
        });
        cluster->Run(0.3);
    };
    // The match opens with a cooldown.
    sabotage(impostor(), 0);
    EXPECT_TRUE(host().m->Logged("Cannot sabotage: 0, Cooldown is runnimg"));
    EXPECT_FALSE(impostor().Manager()->TasksLocked());

    // Together with the 0.3 already run this outlasts the cooldown of 2, so the next two refusals
    // cannot be put down to it.
    cluster->Run(2.0);
    host().m->ClearLog();
    sabotage(crew(), 0);      // a crewmate
    sabotage(impostor(), 3);  // no such challenge station
    EXPECT_FALSE(host().m->Logged("Accepted sabotage request"));
    for (const Tasks& t : all)
        EXPECT_FALSE(t.Manager()->TasksLocked());

    // The same host now accepts a request from the impostor for a real station, which shows that
    // the sender and the index were the reasons above. This call takes the station id, 101.
    impostor().m->Do([&] { impostor().List()->TrySabotageTask(101); });
    ASSERT_TRUE(cluster->RunUntil([&] {
        for (const Tasks& t : all)
            if (!t.Manager()->TasksLocked()) return false;
        return true;
    }));
    EXPECT_TRUE(host().m->Logged("Challenge (PlaceholderTask) Accepted sabotage request, broadcasting..."));

    // The lock restarted the cooldown; once it is over, the challenge still needs fixing.
    cluster->Run(2.5);
    // With the cooldown run out again, the refusal has to come from the lock still standing, and
    // the logged reason tells the two cases apart.
    sabotage(impostor(), 0);
    EXPECT_TRUE(host().m->Logged("Cannot sabotage, already sabotaging by: Challenge (PlaceholderTask)"));
}

TEST_F(DeckCluster, TheHostsOwnMachineMaySabotageForItsImpostorBotsWhateverItsPlayerIs) {
    Start({6, 6, 8}, 0.5f);
    // The test means something only while the host plays a crewmate, since a crewmate's request
    // from another machine is refused.
    ASSERT_EQ(host().Player()->Type(), game::playerType::Crewmate);
    cluster->Run(1.0);
    host().m->Do([&] { host().List()->TrySabotageRandomTask(); });
    ASSERT_TRUE(cluster->RunUntil([&] { return impostor().Manager()->TasksLocked(); }));
    // With a single challenge station in the rig, the random choice can only be index 0.
    EXPECT_TRUE(host().m->Logged("Requesting to sabotage: 0"));
}

TEST_F(DeckCluster, TheLockHidesTheDeckOnCrewmatesOnlyAndFixingBothStationsLiftsIt) {
    Start({6, 6, 8}, 0.5f);
    // One deck station done before the lock stays done after it.
    const std::uint32_t done = crew().Deck()[0];
    ASSERT_TRUE(PlayStation(*cluster, crew(), done));
    ASSERT_TRUE(AllCounted(*cluster, all, 1));
    cluster->Run(1.0);
    // Only the impostor sees the sabotage control; its bar is full once the cooldown is over.
    auto control = [](Tasks& t) { return t.m->World().Find("SabotageHud/Control"); };
    // The control is not found on a crewmate's machine, so the bar may be read only for the
    // impostor, after the check that its control exists.
    auto bar = [&](Tasks& t) { return control(t)->GetComponent<engine::Image>()->FillAmount(); };
    EXPECT_EQ(control(crew()), nullptr) << "hidden on a crewmate's machine";
    ASSERT_NE(control(impostor()), nullptr);
    EXPECT_FLOAT_EQ(bar(impostor()), 1.f);
    impostor().m->Do([&] { impostor().List()->TrySabotageTask(101); });
    ASSERT_TRUE(cluster->RunUntil(
        [&] { return crew().Manager()->TasksLocked() && impostor().Manager()->TasksLocked(); }));
    cluster->Run(0.1);
    // About 0.1 of the 0.5 cooldown has passed since the lock, so a restarted bar is still well
    // below half.
    EXPECT_LT(bar(impostor()), 0.5f) << "the lock restarted the cooldown";

    for (Tasks* t : {&host(), &crew(), &impostor()}) {
        SCOPED_TRACE(t->m->name);
        BaseTask* challenge = t->Station(101);
        EXPECT_TRUE(challenge->Enabled());
        EXPECT_TRUE(challenge->Active());
        EXPECT_TRUE(t->Station(102)->Active()) << "its pair needs fixing too";
        // Comparing addresses works because the accessors return references into the same list.
        const bool crewmate = t != &impostor();
        EXPECT_EQ(t->List()->ChallengeTaskLine() != nullptr, crewmate);
        // Crewmates get the challenge line in place of their deck lines, while the impostor keeps
        // its deck lines and has no challenge line.
        for (engine::GameObject* line : t->List()->TaskLines())
            EXPECT_EQ(line->ActiveSelf(), !crewmate);
        for (BaseTask* s : t->List()->ChosenTasks())
            EXPECT_FALSE(s->Highlighted());
    }
    // A lockable station cannot be opened; the challenge station can.
    crew().m->Do([&] {
        // Entry 1 is an unfinished station. Entry 0 was completed earlier, so a refusal there
        // would say nothing about the lock.
        EXPECT_FALSE(crew().Manager()->TaskCanBeOpened(*crew().Station(crew().Deck()[1])));
        EXPECT_TRUE(crew().Manager()->TaskCanBeOpened(*crew().Station(101)));
    });

    // The two repairs are made by different players, and half a second after the first the lock
    // must still hold.
    ASSERT_TRUE(PlayStation(*cluster, crew(), 101));
    cluster->Run(0.5);
    EXPECT_TRUE(crew().Manager()->TasksLocked()) << "the pair is still broken";
    ASSERT_TRUE(PlayStation(*cluster, host(), 102));
    ASSERT_TRUE(cluster->RunUntil([&] {
        for (const Tasks& t : all)
            if (t.Manager()->TasksLocked()) return false;
        return true;
    }));
    // The impostor is left out because it has no challenge line to look at.
    for (Tasks* t : {&host(), &crew()}) {
        SCOPED_TRACE(t->m->name);
        EXPECT_FALSE(t->List()->ChallengeTaskLine()->ActiveSelf());
        for (engine::GameObject* line : t->List()->TaskLines())
            EXPECT_TRUE(line->ActiveSelf());
        for (BaseTask* s : t->List()->ChosenTasks())
            EXPECT_EQ(s->Highlighted(), s->CompletionStatus() != BaseTask::completionStatus::Complete)
                << s->Id();
    }
    EXPECT_FALSE(crew().Station(done)->Highlighted());
}

TEST_F(DeckCluster, ALateMachineGetsACooldownShortenedByTheMessagesTransit) {
    ClusterOptions options = TaskClusterOptions({6, 6, 8}, 30.f);
    options.wire = net::LinkConditions{150, 0, 0};
    cluster = std::make_unique<Cluster>(options);
    Tasks first = TasksOn(JoinPlayWithPlayers(*cluster, "host"));
    // Part of the long cooldown has to be gone before the second machine joins, or a full restart
    // there would look the same as a correct value.
    cluster->Run(5.0);
    Tasks late = TasksOn(JoinPlayWithPlayers(*cluster, "late"));
    // Time is the full length and CurrentTime what is left, so a length of 30 shows that the
    // host's cooldown has arrived.
    ASSERT_TRUE(cluster->RunUntil([&] { return late.Manager()->SabotageCooldown().Time() == 30.f; }));
    cluster->Run(0.2);
    const float hostLeft = first.Manager()->SabotageCooldown().CurrentTime();
    const float lateLeft = late.Manager()->SabotageCooldown().CurrentTime();
    // Both count down from the broadcast's moment, not from when it arrived.
    EXPECT_LT(hostLeft, 25.5f);
    EXPECT_NEAR(lateLeft, hostLeft, 0.1f);
}

}  // namespace
