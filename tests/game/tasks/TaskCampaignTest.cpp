// The deck and the tasks manager in the campaign, where the manager decides on the spot: the
// deck's finish, a station that is never counted, opening with the task camera and Escape, the
// challenge lock and the level's unlock, and the sabotage cooldown bar.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiSystem.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchRegistration.h"
#include "game/match/PlayerCommand.h"
#include "game/network/NetworkRegistration.h"
#include "game/runtime/UpdateManager.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskHud.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/tasks/TasksRegistration.h"
#include "tests/support/PlaceholderTask.h"

namespace game {
namespace {

using Status = BaseTask::completionStatus;

// Records the last ShowCursor request in cursor, which the camera test reads after opening a
// station. Winning and losing do nothing here; the tests count the deck's finish through the
// list's OnFinishedTasks instead.
class FakeEndGame : public engine::Component, public IEndGame {
public:
    // As the real end of game does, it is the world's end of game while it lives.
    void Awake() override { GetWorld().Registry().Set<IEndGame>(this); }
    void OnDestroy() override { GetWorld().Registry().Clear<IEndGame>(this); }
    void OnWin() override {}
    void OnLose() override {}
    void ShowCursor(bool show) override { cursor = show; }
    engine::Callback<>& OnWinEvent() override { return winEvent; }
    bool cursor = false;
    engine::Callback<> winEvent;
};

// The campaign's crewmate: hands out the command a test sets for the next frame.
class FakeCrewmate : public engine::Component, public ICommandedPlayer {
public:
    // The first call in a frame moves next into current and blanks next; later calls in that frame
    // return the same command, so every reader in a frame agrees. A key set by a test therefore
    // lasts one frame: with next.escape set, the next new frame's first call returns it, and the
    // first call of the frame after that returns a blank command. A frame in which nobody asks
    // leaves next waiting.
    const PlayerCommand& CurrentCommand() override {
        const std::int64_t frame = GetWorld().Time().FrameCount();
        if (frame != frame_) {
            frame_ = frame;
            current = next;
            next = PlayerCommand{};
        }
        return current;
    }
    PlayerCommand next, current;

private:
    // Matches no real frame number, so the very first call takes next.
    std::int64_t frame_ = -1;
};

// What a test may vary in the scene. Tests fill it by position, as in Open({5, {"A", "B", "C"}}),
// so the order of the fields matters.
struct Layout {
    int taskCount = 4;
    // One station per entry; an empty string makes a station without a name. Six names against
    // four wanted tasks leave two stations undealt.
    std::vector<std::string> names{"A", "B", "C", "D", "E", "F"};
    bool rooms = false;  // two rooms, the stations 5 m apart along x from the first
};

// Builds the whole campaign scene as data. Station i stands at x = 5 * (i + 1) with id i + 1: the
// first is S1, id 1, at x = 5, and the sixth is S6, id 6, at x = 30. The challenge ids 101 and 102
// stay clear of that range.
engine::Json Scene(const Layout& l) {
    engine::Json stations = engine::Json::array();
    for (std::size_t i = 0; i < l.names.size(); ++i)
        stations.push_back(
            {{"name", "S" + std::to_string(i + 1)},
             {"position", {5.0 * double(i + 1), 0, 0}},
             {"components", {{{"type", "PlaceholderTask"}, {"_name", l.names[i]}, {"_id", i + 1}}}}});
    // Shared by both challenge stations, so finishing either one calls StationFixed on the single
    // ChallengeRepair that sits on the main station.
    engine::Json fixed = {
        {{"target", "Stations/Challenge"}, {"component", "ChallengeRepair"}, {"method", "StationFixed"}}};
    // The main challenge station starts disabled and is brought in by the lock. It cannot be
    // locked itself, or it could not be opened to end the lock. Its reset asks the pair to need
    // fixing as well.
    stations.push_back(
        {{"name", "Challenge"},
         {"position", {30, 0, 0}},
         {"components",
          {{{"type", "PlaceholderTask"},
            {"enabled", false},
            {"_name", "Vent"},
            {"_id", 101},
            {"_canBeLocked", false},
            {"_pairTask", "Stations/Pair"},
            {"_onComplete", fixed},
            {"_onReset",
             {{{"target", "Stations/Pair"}, {"component", "PlaceholderTask"}, {"method", "RequireFixing"}}}}},
           {{"type", "ChallengeRepair"}, {"_station", "Stations/Challenge"}, {"_pair", "Stations/Pair"}}}}});
    // The pair is left out of _challengeTasks and is reached only through the main station's
    // _pairTask, so the list has just one challenge to choose.
    stations.push_back({{"name", "Pair"},
                        {"components",
                         {{{"type", "PlaceholderTask"},
                           {"enabled", false},
                           {"_name", "Vent"},
                           {"_id", 102},
                           {"_canBeLocked", false},
                           {"_onComplete", fixed}}}}});
    // The list builds its lines from the "Line" template, which Open registers before the scene
    // loads. The task camera starts inactive, so a test can see the manager switch it on.
    engine::Json rig{
        {"name", "Tasks"},
        {"components",
         {{{"type", "TaskList"},
           {"TaskTextPrefab", "Line"},
           {"Container", "Tasks/Lines"},
           {"_challengeTasks", {"Stations/Challenge"}},
           {"TaskCount", l.taskCount}},
          {{"type", "TasksManager"}, {"_taskCamera", "Tasks/TaskCamera"}, {"_titleText", "Tasks/Title"}}}},
        {"children",
         {{{"name", "Lines"}},
          {{"name", "Title"}, {"components", {{{"type", "Text"}}}}},
          {{"name", "TaskCamera"}, {"active", false}, {"components", {{{"type", "Camera"}}}}}}}};
    engine::Json level{{"name", "Level"},
                       {"children", {{{"name", "Crew"}, {"children", {{{"name", "C0"}}}}}}}};
    engine::Json objects = engine::Json::array({level,
                          {{"name", "Stations"}, {"children", stations}},
                          rig,
                          {{"name", "Hero"}, {"tag", "Player"}, {"components", {{{"type", "FakeCrewmate"}}}}},
                          {{"name", "EndGame"}, {"components", {{{"type", "FakeEndGame"}}}}},
                          {{"name", "Updates"}, {"components", {{{"type", "UpdateManager"}}}}},
                          {{"name", "Controller"},
           {"components", {{{"type", "LevelManager"}, {"_playerSpawnPoints", {"Level/Crew/C0"}}}}}}});
    // The rooms stand at x = 0 and x = 30, the two ends that the stations are measured against.
    if (l.rooms)
        objects.push_back({{"name", "Rooms"},
                           {"children",
                            {{{"name", "PumpRoom"}, {"position", {0, 0, 0}}},
                             {{"name", "SignalDeck"}, {"position", {30, 0, 0}}}}}});
    return engine::Json{{"name", "Campaign"}, {"objects", objects}};
}

class TaskCampaignTest : public ::testing::Test {
protected:
    // Must come first in each test, since list and manager are null until it has run. The types
    // and the line template are registered before the load because the scene refers to them by
    // name.
    void Open(const Layout& layout = {}) {
        RegisterNetworkTypes(world);
        RegisterMatchTypes(world);
        engine::RegisterRenderTypes(world);
        engine::RegisterUiTypes(world);
        RegisterTaskTypes(world);
        crewfall::test::PlaceholderTask::Register(world);
        Kelvane::Tools::UpdateManager::Register(world);
        world.Types().Register<FakeEndGame>("FakeEndGame");
        world.Types().Register<FakeCrewmate>("FakeCrewmate");
        world.Templates().Register("Line",
                                   engine::Json{{"name", "Line"}, {"components", {{{"type", "Text"}}}}});
        world.Scenes().RegisterScene("Campaign", Scene(layout));
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Campaign"));
        list = TaskList::Instance(world);
        manager = TasksManager::Instance(world);
        ASSERT_TRUE(list && manager);
        // Hooked up before the first frame runs, so no finish can be missed.
        list->OnFinishedTasks.AddListener([this] { ++finished; });
        Step(2);
        ASSERT_NE(LevelManager::Instance(world)->Player(), nullptr);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world.Frame(1.f / 60.f);
    }
    BaseTask* Station(std::uint32_t id) { return list->GetTaskById(id); }
    FakeCrewmate* Hero() { return world.FindObjectOfType<FakeCrewmate>(); }
    // Opens a station, lets a frame pass, then completes it. The last frame is needed because the
    // list announces a finished deck one frame after the completion, not within SetProgress.
    void Play(BaseTask& t) {
        manager->OpenTask(t);
        Step();
        t.SetProgress(1.f);
        Step();
    }
    engine::World world;
    // Declared after world, so it is destroyed before the world it refers to.
    engine::World::Scope scope{world};
    TaskList* list = nullptr;
    TasksManager* manager = nullptr;
    int finished = 0;
};

TEST_F(TaskCampaignTest, ADeckOfFourEndsOneFrameAfterItsFourthCompletion) {
    Open();
    ASSERT_EQ(list->ChosenTasks().size(), 4u);
    EXPECT_EQ(list->TaskLines().size(), 4u);
    int retired = 0;
    // Six stations less the four dealt leaves two, which are marked complete although nobody
    // played them.
    for (BaseTask* t : list->TaskPool())
        retired += t->CompletionStatus() == Status::Complete;
    EXPECT_EQ(retired, 2) << "the stations not dealt cannot be used";
    for (BaseTask* t : list->ChosenTasks())
        EXPECT_TRUE(t->Highlighted());

    // A copy, so that the comparison after the loop would show any station swapped in by a refill.
    const auto deck = list->ChosenTasks();
    for (BaseTask* t : deck) {
        manager->OpenTask(*t);
        Step();
        EXPECT_EQ(manager->CurrentTask(), t);
        t->SetProgress(1.f);
        // Checked before the next frame: the station closes within SetProgress itself.
        EXPECT_EQ(manager->CurrentTask(), nullptr) << "a finished station closes";
        Step();
    }
    EXPECT_EQ(list->GetCompletedTasks(), 4);
    EXPECT_EQ(list->ChosenTasks(), deck) << "the campaign never refills";
    EXPECT_EQ(finished, 1);
    for (engine::GameObject* line : list->TaskLines())
        EXPECT_EQ(line->GetComponent<engine::Text>()->GetColor(), (engine::Color{0.f, 1.f, 0.f, 1.f}));
}

TEST_F(TaskCampaignTest, AStationWithoutANameGetsAnEmptyLineAndIsNeverCounted) {
    // Four stations for four wanted tasks, so the nameless one is sure to be in the deck. All four
    // are played but only three count, and three of four never finishes the deck.
    Open({4, {"A", "", "C", "D"}});
    ASSERT_EQ(list->ChosenTasks().size(), 4u);
    for (BaseTask* t : list->ChosenTasks())
        Play(*t);
    EXPECT_EQ(list->GetCompletedTasks(), 3);
    EXPECT_EQ(finished, 0);
}

TEST_F(TaskCampaignTest, EachLineNamesTheRoomItsStationStandsIn) {
    // All six stations are dealt, so both rooms and the nameless station are covered whatever
    // order the deck comes in.
    Open({6, {"A", "", "C", "D", "E", "F"}, true});
    const auto deck = list->ChosenTasks();
    const auto lines = list->TaskLines();
    ASSERT_EQ(deck.size(), lines.size());
    for (std::size_t i = 0; i < deck.size(); ++i) {
        // The stations stand 5 m apart from the first room; from 15 m on the second is nearer.
        const float x = deck[i]->GetTransform().Position().x;
        // At x = 10 the distances are 10 and 20, so the first room wins; at x = 20 they are 20 and
        // 10, so the second does. At x = 15 both are 15 away and the first room is expected to
        // keep the tie.
        const std::string room = x <= 15.f ? "Pump Room" : "Signal Deck";
        const std::string want = deck[i]->Name().empty() ? "" : deck[i]->Name() + " - " + room;
        EXPECT_EQ(lines[i]->GetComponent<engine::Text>()->GetText(), want) << x;
    }
    manager->LockTasks(true);
    Step();
    ASSERT_NE(list->ChallengeTaskLine(), nullptr);
    // The challenge station stands at x = 30, right on the second room.
    EXPECT_EQ(list->ChallengeTaskLine()->GetComponent<engine::Text>()->GetText(), "Vent - Signal Deck");
}

TEST_F(TaskCampaignTest, NoTasksWantedDealsNothing) {
    Open({0});
    EXPECT_TRUE(list->ChosenTasks().empty());
    EXPECT_TRUE(list->TaskLines().empty());
}

TEST_F(TaskCampaignTest, APoolShorterThanTheDeckDealsWhatItHasAndNoEmptyEntry) {
    Open({5, {"A", "B", "C"}});
    EXPECT_EQ(list->ChosenTasks().size(), 3u);
    EXPECT_EQ(list->TaskLines().size(), 3u);
}

TEST_F(TaskCampaignTest, AnOpenStationShowsThroughTheTaskCameraAndEscapeClosesIt) {
    Open();
    BaseTask* t = list->ChosenTasks()[0];
    engine::GameObject& camera = manager->TaskCamera()->GetGameObject();
    manager->OpenTask(*t);
    EXPECT_TRUE(t->Opened());
    EXPECT_FALSE(t->Highlighted());
    // Ten frames are about 0.17 s, and the thirty after them bring the total to about 0.67 s; the
    // open delay has to end between the two.
    Step(10);
    EXPECT_FALSE(camera.ActiveSelf()) << "the view waits for the open delay";
    Step(30);
    EXPECT_TRUE(camera.ActiveSelf());
    EXPECT_TRUE(world.FindObjectOfType<FakeEndGame>()->cursor);
    EXPECT_EQ(world.Find("Tasks/Title")->GetComponent<engine::Text>()->GetText(), t->Name());

    // Closing by Escape is not completing: the station goes back to Idle and is highlighted again,
    // ready for another try.
    Hero()->next.escape = true;
    Step(2);
    EXPECT_EQ(manager->CurrentTask(), nullptr);
    EXPECT_FALSE(t->Opened());
    EXPECT_TRUE(t->Highlighted());
    EXPECT_EQ(t->CompletionStatus(), Status::Idle);
    EXPECT_FALSE(camera.ActiveSelf());
}

TEST_F(TaskCampaignTest, TheChallengeLockKeepsLockableStationsShutUntilBothChallengeStationsAreFixed) {
    Open();
    BaseTask* done = list->ChosenTasks()[0];
    // One station is finished before the lock, so that the unlock can be checked on a done station
    // and on an open one.
    Play(*done);
    manager->LockTasks(true);
    Step();
    BaseTask* challenge = Station(101);
    BaseTask* pair = Station(102);
    EXPECT_EQ(list->ChosenChallengeTask(), challenge);
    EXPECT_TRUE(challenge->Enabled() && challenge->Active());
    EXPECT_TRUE(pair->Enabled() && pair->Active());
    for (engine::GameObject* line : list->TaskLines())
        EXPECT_FALSE(line->ActiveSelf());
    ASSERT_NE(list->ChallengeTaskLine(), nullptr);

    BaseTask* todo = list->ChosenTasks()[1];
    manager->OpenTask(*todo);
    EXPECT_EQ(manager->CurrentTask(), nullptr) << "lockable stations stay shut";
    // Fixing the main station alone is not enough; the lock is released only once the pair is
    // fixed too.
    Play(*challenge);
    EXPECT_TRUE(manager->TasksLocked()) << "the pair still needs fixing";
    Play(*pair);
    EXPECT_FALSE(manager->TasksLocked());
    EXPECT_TRUE(LevelManager::Instance(world)->ChallengeTaskTime().Running())
        << "the next challenge is timed";
    for (engine::GameObject* line : list->TaskLines())
        EXPECT_TRUE(line->ActiveSelf());
    // The challenge line is hidden, not destroyed, so it can still be asked for after the unlock.
    EXPECT_FALSE(list->ChallengeTaskLine()->ActiveSelf());
    EXPECT_FALSE(done->Highlighted()) << "a done station stays dark";
    EXPECT_TRUE(todo->Highlighted());
}

TEST_F(TaskCampaignTest, TheSabotageBarFillsAsTheCooldownRunsOut) {
    struct Case {
        float remaining, full, fill;
    };
    // The fill is 1 - remaining / full: 30 of 60 gives 0.5 and a full 60 gives 0. It is not
    // clamped, so 5 s past the end gives 1 + 5/60, about 1.083.
    for (Case c : {Case{0.f, 1.f, 1.f}, Case{30.f, 60.f, 0.5f}, Case{60.f, 60.f, 0.f},
                   Case{-5.f, 60.f, 1.f + 5.f / 60.f}})
        EXPECT_FLOAT_EQ(SabotageCooldownFill(c.remaining, c.full), c.fill) << c.remaining;

    Open();
    engine::GameObject* hud = world.CreateObject("Bar");
    auto* image = hud->AddComponent<engine::Image>();
    // Starts empty, so the full bar seen below must have been set by the component.
    image->SetFillAmount(0.f);
    hud->AddComponent<SabotageTaskCooldownUI>()->_fillBar = image;
    Step(2);
    EXPECT_FLOAT_EQ(image->FillAmount(), 1.f) << "outside online play the cooldown never runs";
}

}  // namespace
}  // namespace game
