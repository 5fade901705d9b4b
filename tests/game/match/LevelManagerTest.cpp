// The match controller on one machine: the campaign mode without a network manager, spawn
// places, the selected level, pause, what it announces and who follows it, and the delayed calls.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/Locomotion.h"
#include "game/match/AISpawner.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchFollowers.h"
#include "game/match/MatchRegistration.h"
#include "game/match/PlayerCommand.h"
#include "game/network/NetworkRegistration.h"

namespace game {
namespace {

// The end of game of a test scene: counts what the match controller asks of it.
class FakeEndGame : public engine::Component, public IEndGame {
public:
    // As the real end of game does, it is the world's end of game while it lives.
    void Awake() override { GetWorld().Registry().Set<IEndGame>(this); }
    // Takes the registration back, so the registry is not left pointing at a destroyed component
    // after a scene change.
    void OnDestroy() override { GetWorld().Registry().Clear<IEndGame>(this); }
    void OnWin() override { ++wins; }
    void OnLose() override { ++losses; }
    void ShowCursor(bool show) override { cursor = show; }
    // Hands out the event itself, so a test can count its listeners and fire it as a win would.
    engine::Callback<>& OnWinEvent() override { return winEvent; }
    int wins = 0, losses = 0;
    bool cursor = false;
    engine::Callback<> winEvent;
};

// The local character of a test scene: it hands out whatever command the test sets for the frame.
class FakeCommanded : public engine::Component, public ICommandedPlayer {
public:
    // The first call in a frame moves next into current and empties next; later calls in that
    // frame return the same command. A press set by a test therefore lasts one frame, however many
    // readers ask for it.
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
    // Differs from a frame count of zero or more, so the very first call already takes over the
    // command set by the test.
    std::int64_t frame_ = -1;
};

// Builds the level with its spawn points, a tagged player, an end of game, a camera rig and the
// controller. Crewmate points stand 10 apart on the x axis (C0 at 0, C1 at 10, C2 at 20), so a
// position tells which point was used.
engine::Json Scene(int crewPoints, bool withImpostors) {
    engine::Json points = engine::Json::array();
    engine::Json paths = engine::Json::array();
    for (int i = 0; i < crewPoints; ++i) {
        points.push_back(
            {{"name", fmt::format("C{}", i)}, {"position", {10.f * static_cast<float>(i), 0.f, 0.f}}});
        // The controller refers to its points by scene path, so these strings must match the names
        // and nesting of the objects built below.
        paths.push_back(fmt::format("Level/Crew/C{}", i));
    }
    // With impostors, the spawner sits on the same object as the controller and brings the two
    // impostor points; without them the scene has no spawner.
    engine::Json components = engine::Json::array();
    if (withImpostors)
        components.push_back(
            {{"type", "AISpawner"}, {"_spawnPoints", {"Level/Imp/I0", "Level/Imp/I1"}}});
    components.push_back(
        {{"type", "LevelManager"}, {"_playerSpawnPoints", paths}, {"_minLevelHeight", -5.0}});
    engine::Json imp{
        {"name", "Imp"},
        {"children",
         {{{"name", "I0"}, {"position", {0, 0, 50}}}, {{"name", "I1"}, {"position", {5, 0, 50}}}}}};
    engine::Json level{{"name", "Level"}, {"children", {{{"name", "Crew"}, {"children", points}}, imp}}};
    engine::Json player{{"name", "Hero"}, {"tag", "Player"}, {"components", {{{"type", "FakeCommanded"}}}}};
    engine::Json rig{{"name", "Camera"},
                     {"components", {{{"type", "CameraController"}}, {{"type", "MatchCamera"}}}}};
    engine::Json end{{"name", "EndGame"}, {"components", {{{"type", "FakeEndGame"}}}}};
    return engine::Json{
        {"name", "Level"},
        {"objects", {level, player, end, rig, {{"name", "Controller"}, {"components", components}}}}};
}

// The campaign's providers as a test sets them up: saved level, level rules and coins in plain
// fields.
struct FakeCampaign : ICampaignProgress, ILevelRules, ICoins {
    int savedLevel = 1;
    int coins = 0;
    int SavedPlayerLevel() override { return savedLevel; }
    void SavePlayerLevel(int level) override { savedLevel = level; }
    // Counts the draws and also feeds the speed below: the first draw gives 0.25, a second would
    // give 0.5. A level generated twice is thus visible in its data as well as in the count.
    int generations = 0;
    LevelData GenerateLevelData(int level) override {
        ++generations;
        return LevelData(0.25f * static_cast<float>(generations), 0.f, 0.f, level + 1);
    }
    float ChallengeTaskTime() override { return 150.f; }
    int RewardForLevel(int level) override { return 100 + 10 * level; }
    void AddCoins(int c) override { coins += c; }
};

// Call ProvideCampaign before Open when a test needs saved progress, rules or coins; leaving it
// out gives a level without those providers. Open registers the types, loads the scene and finds
// the controller, but runs no frame, so a test can still subscribe before the first one.
class LevelManagerTest : public ::testing::Test {
protected:
    FakeCampaign& ProvideCampaign() {
        world.Registry().Set<ICampaignProgress>(&campaign);
        world.Registry().Set<ILevelRules>(&campaign);
        world.Registry().Set<ICoins>(&campaign);
        return campaign;
    }
    void Open(int crewPoints = 3, bool withImpostors = true) {
        RegisterNetworkTypes(world);
        RegisterMatchTypes(world);
        world.Types().Register<FakeEndGame>("FakeEndGame");
        world.Types().Register<FakeCommanded>("FakeCommanded");
        engine::RegisterLocomotionTypes(world.Types());
        world.Scenes().RegisterScene("Level", Scene(crewPoints, withImpostors));
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Level"));
        level = LevelManager::Instance(world);
        ASSERT_NE(level, nullptr);
        // Added after the load, so Count sees what is logged from here on and not the lines
        // written while the scene was loading.
        world.Logger().OnLine.Add([this](engine::LogLevel, const std::string& l) { lines.push_back(l); });
    }
    // Counts lines that contain the text; a line holding it twice still counts once.
    int Count(const std::string& text) const {
        int n = 0;
        for (auto& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }
    // Declared before the world and so destroyed after it, which keeps the pointers given to the
    // registry valid for the world's whole life.
    FakeCampaign campaign;
    engine::World world;
    engine::World::Scope scope{world};
    LevelManager* level = nullptr;
    std::vector<std::string> lines;
};

TEST_F(LevelManagerTest, WithoutANetworkManagerTheSceneIsACampaignAndThePlayerIsReportedTwice) {
    // Has to come before Open, because the level and its data are checked before a frame has run.
    ProvideCampaign().savedLevel = 4;
    Open();
    EXPECT_EQ(level->GameMode(), gameMode::Campaing);
    EXPECT_EQ(level->CurrentLevel(), 4);
    // The fake rules give level + 1 monsters, so level 4 has 5.
    EXPECT_EQ(level->GetLevelData().enemies, 5);
    // One generation per level: the count and the bonuses come from the same draw.
    EXPECT_EQ(campaign.generations, 1);
    EXPECT_FLOAT_EQ(level->GetLevelData().speed, 0.25f);
    EXPECT_EQ(level->LocalPlayerId(), 0);
    EXPECT_FLOAT_EQ(level->ChallengeTaskTime().CurrentTime(), 150.f);
    EXPECT_FLOAT_EQ(level->MinLevelHeight(), -5.f);
    std::vector<std::string> spawned;
    level->OnPlayerSpawned.Add([&](engine::GameObject& p) { spawned.push_back(p.Name()); });
    // The ready routine started at creation reports first, the offline start a frame later.
    world.Frame(0.02f);
    EXPECT_EQ(spawned, (std::vector<std::string>{"Hero"}));
    world.Frame(0.02f);
    EXPECT_EQ(spawned, (std::vector<std::string>{"Hero", "Hero"}));
    // A third frame shows that the two reports are the whole of it and do not go on frame by
    // frame.
    world.Frame(0.02f);
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_EQ(level->Player()->Name(), "Hero");
}

TEST_F(LevelManagerTest, CrewmatePointsAreHandedOutOnceThenSharedAtAnOffset) {
    Open(3);
    std::set<int> seen;
    for (int i = 0; i < 3; ++i)
        seen.insert(level->GetNextSpawnPoint(playerType::Crewmate));
    // A set is compared because the order of the points does not matter, just that none is handed
    // out twice.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Count("Spawning at crewmate point: "), 3);

    // A fourth crewmate still spawns: next to a shared point, logged as a warning.
    std::uint8_t shared = level->GetNextSpawnPoint(playerType::Crewmate);
    // Indices from the number of points upwards stand for shared places. The point behind one is
    // the remainder: with 3 points, index 4 is point 1, which is C1 at x = 10.
    EXPECT_GE(shared, 3);
    EXPECT_EQ(Count("No free crewmate spawn point left"), 1);
    // A shared place has no transform of its own, so callers need GetSpawnPlace, which works out a
    // position and rotation for it.
    EXPECT_EQ(level->GetSpawnPoint(shared, playerType::Crewmate), nullptr);
    engine::Vector3 position;
    engine::Quaternion rotation;
    ASSERT_TRUE(level->GetSpawnPlace(shared, playerType::Crewmate, position, rotation));
    engine::Vector3 base = level->PlayerSpawnPoints()[shared % 3]->Position();
    EXPECT_NEAR(glm::length(position - base), LevelManager::kSharedSpawnOffset, 1e-4);
    // A second share of the same point lands elsewhere on the ring.
    std::uint8_t again = level->GetNextSpawnPoint(playerType::Crewmate);
    engine::Vector3 second;
    ASSERT_TRUE(level->GetSpawnPlace(again, playerType::Crewmate, second, rotation));
    EXPECT_NE(again, shared);
}

TEST_F(LevelManagerTest, ImpostorPointsComeFromTheSpawnerAndUnknownIndicesHaveNoPlace) {
    Open(2, true);
    std::set<int> seen;
    for (int i = 0; i < 2; ++i)
        seen.insert(level->GetNextSpawnPoint(playerType::Imposter));
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
    EXPECT_EQ(Count("Spawning at impostor point: "), 2);
    // Index 1 is I1, placed at x = 5, so the index follows the order of the spawner's list.
    EXPECT_FLOAT_EQ(level->GetSpawnPoint(1, playerType::Imposter)->Position().x, 5.f);
    EXPECT_EQ(level->GetSpawnPoint(7, playerType::Imposter), nullptr);
    EXPECT_EQ(level->GetSpawnPoint(9, playerType::Crewmate), nullptr);
    // A role outside the known ones gives null too, and does not fall back to another role's
    // points.
    EXPECT_EQ(level->GetSpawnPoint(0, static_cast<playerType>(5)), nullptr);
}

TEST_F(LevelManagerTest, TheSelectedLevelNeverPassesTheSavedOne) {
    ProvideCampaign().savedLevel = 3;
    // The selection is made before a level is open, so it is kept with the world and not in the
    // controller. A choice of 7 is cut to the saved 3; the choice of 2 below stands.
    LevelManager::SetSelectedLevel(world, 7);
    EXPECT_EQ(LevelManager::SelectedLevel(world), 3);
    LevelManager::SetSelectedLevel(world, 2);
    EXPECT_EQ(LevelManager::SelectedLevel(world), 2);
    Open();
    // The opened level takes the selected 2, not the saved 3.
    EXPECT_EQ(level->CurrentLevel(), 2);
}

TEST_F(LevelManagerTest, PausingTheCampaignStopsTimeAndCampaignWinPaysTheReward) {
    FakeCampaign& saved = ProvideCampaign();
    Open();
    std::vector<bool> pauses;
    level->OnPause.Add([&](bool p) { pauses.push_back(p); });
    level->Pause();
    EXPECT_TRUE(level->GamePaused());
    EXPECT_FLOAT_EQ(world.Time().TimeScale(), 0.f);
    // Without an argument Pause toggles, so the second call resumes and puts the time scale back
    // to 1.
    level->Pause();
    EXPECT_FLOAT_EQ(world.Time().TimeScale(), 1.f);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));

    level->OnWinGame();
    EXPECT_TRUE(level->GameOver());
    EXPECT_EQ(level->CurrentLevel(), 2);
    // The win moves level 1 to level 2, and the reward is that of the new level: 100 + 10 * 2 =
    // 120.
    EXPECT_EQ(level->CurrentReward(), 120);
    EXPECT_EQ(saved.coins, 120);
    EXPECT_EQ(saved.savedLevel, 2);
    EXPECT_FALSE(level->ChallengeTaskTime().Running());
    level->DoubleReward();
    // Doubling pays the same 120 once more on top, and the current reward then reads as the full
    // 240.
    EXPECT_EQ(saved.coins, 240);
    EXPECT_EQ(level->CurrentReward(), 240);
}

TEST_F(LevelManagerTest, TheEndOfGameIsHookedOnTheFirstFrameAndToldTheOutcome) {
    Open();
    auto* end = world.FindObjectOfType<FakeEndGame>();
    ASSERT_NE(end, nullptr);
    // Loading alone hooks nothing; the controller adds its listener during the first frame, and
    // one frame adds exactly one.
    EXPECT_EQ(end->winEvent.Count(), 0u);
    world.Frame(0.02f);
    EXPECT_EQ(end->winEvent.Count(), 1u);
    // With an argument Pause sets the state and does not toggle. Pausing also asks the end of game
    // to show the cursor.
    level->Pause(true);
    EXPECT_TRUE(end->cursor);
    level->Pause(false);
    end->winEvent.Invoke();  // the campaign's win
    EXPECT_TRUE(level->GameOver());
    level->SetWinners(playerType::Crewmate);  // no networked local player here: a loss
    // The level was already over through the win event, and SetWinners still passes its own
    // outcome on.
    EXPECT_EQ(end->losses, 1);
    EXPECT_EQ(Count("Winners: Crewmate"), 1);
    EXPECT_EQ(level->Winners(), playerType::Crewmate);
    // Unhooked when the scene goes.
    world.Scenes().LoadSceneNow("Level");
    world.Frame(0.02f);
    // The outcome belongs to the controller of one scene: the one created by the reload starts
    // undecided. The end pointer above belongs to the old scene and must not be used from here on.
    EXPECT_EQ(LevelManager::Instance(world)->GameOver(), false);
}

TEST_F(LevelManagerTest, TheLocalPlayersEscapePausesAndTheCameraFollowsTheAnnouncedPlayer) {
    Open();
    auto* hero = world.FindWithTag("Player")->GetComponent<FakeCommanded>();
    auto* camera = world.FindObjectOfType<engine::CameraController>();
    ASSERT_TRUE(hero && camera);
    EXPECT_NE(level->Camera(), nullptr);
    EXPECT_EQ(camera->FollowTarget(), nullptr);
    world.Frame(0.02f);
    // The player is announced in each of the first two frames, so both have passed before the
    // camera is checked.
    world.Frame(0.02f);
    // The rig heard the player-spawned announcement; the controller never called it.
    EXPECT_EQ(camera->FollowTarget(), &hero->GetTransform());

    std::vector<bool> pauses;
    level->OnPause.Add([&](bool p) { pauses.push_back(p); });
    // Set ahead of the frame, because the fake hands it out when the command is first read in that
    // frame.
    hero->next.escape = true;
    world.Frame(0.02f);
    EXPECT_TRUE(level->GamePaused());
    world.Frame(0.02f);  // no press, no change
    hero->next.escape = true;
    world.Frame(0.02f);
    // The time scale is 0 while paused, yet the controller still reads the command, or escape
    // could not end the pause.
    EXPECT_FALSE(level->GamePaused());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));

    // Once the level is decided, escape does nothing; the decision is announced once.
    int overs = 0;
    level->OnGameOver.Add([&] { ++overs; });
    level->OnWinGame();
    level->Dying();
    // The win decides the level, so the death that follows raises no second announcement.
    EXPECT_EQ(overs, 1);
    hero->next.escape = true;
    world.Frame(0.02f);
    EXPECT_FALSE(level->GamePaused());
}

TEST_F(LevelManagerTest, WinnersAreAnnouncedToEverySubscriber) {
    Open();
    std::vector<playerType> winners;
    int overs = 0;
    level->OnWinners.Add([&](playerType w) { winners.push_back(w); });
    level->OnGameOver.Add([&] { ++overs; });
    level->SetWinners(playerType::Imposter);
    EXPECT_EQ(winners, (std::vector<playerType>{playerType::Imposter}));
    // Naming the winners also ends the game, so both events come from the one SetWinners call.
    EXPECT_EQ(overs, 1);
    EXPECT_TRUE(level->GameOver());
}

TEST_F(LevelManagerTest, WithoutCampaignProvidersTheLevelPlaysOnAndEachMissingOneIsLoggedOnce) {
    Open();
    world.Frame(0.02f);
    level->OnWinGame();
    level->DoubleReward();
    // Without level rules the reward is 0, and doubling it leaves 0.
    EXPECT_EQ(level->CurrentReward(), 0);
    EXPECT_TRUE(level->GameOver());
    // Counted after both the win and the doubling, so a message repeated by the second call would
    // show as 2.
    EXPECT_EQ(Count("Nothing provides coins"), 1);
    EXPECT_EQ(Count("Nothing provides level analytics"), 1);
    // The challenge timer falls back to the tasks' default range.
    EXPECT_GE(level->ChallengeTaskTime().Time(), 120.f);
    EXPECT_LE(level->ChallengeTaskTime().Time(), 300.f);
}

TEST_F(LevelManagerTest, DelayedCallsRunAfterScaledTime) {
    Open();
    int ran = 0;
    level->DelayEvent([&] { ++ran; }, 0.5f);
    for (int i = 0; i < 20; ++i)
        world.Frame(0.02f);
    // 20 frames of 0.02 make 0.4 seconds, still short of the 0.5 asked for.
    EXPECT_EQ(ran, 0);
    for (int i = 0; i < 10; ++i)
        world.Frame(0.02f);
    // 30 frames make 0.6 seconds, past the delay with some frames to spare, so a call that
    // repeated each frame would show as more than 1.
    EXPECT_EQ(ran, 1);
}

TEST_F(LevelManagerTest, ASecondControllerRemovesItself) {
    Open();
    engine::GameObject* extra = world.CreateObject("Extra");
    extra->AddComponent<LevelManager>();
    world.Frame(0.02f);
    EXPECT_EQ(LevelManager::Instance(world), level);
    // The whole extra object goes, not just its second controller, and the first one stays the
    // world's instance.
    EXPECT_EQ(world.Find("Extra"), nullptr);
}

}  // namespace
}  // namespace game
