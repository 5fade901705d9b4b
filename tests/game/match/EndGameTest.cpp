// The campaign's end of game: winning level 4 shows and pays the reward of level 5 once, the
// double-reward video is offered only on a reward and pays again only when watched to the end,
// and a loss opens the lose panel.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "game/match/AISpawner.h"
#include "game/match/EndGame.h"
#include "game/match/EndPanel.h"
#include "game/match/GameInstall.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchRegistration.h"
#include "game/network/NetworkRegistration.h"

using namespace game;

namespace {

// Plays out the end of a campaign level in a loaded scene and checks what is shown, paid and
// saved. One fake object answers for the saved level, the level rules, the coins and the ads, and
// is registered before the scene loads. The fixture opens the scene, finds the end of game and its
// texts, counts its events and runs a few frames. A test then calls a win, a loss or a double
// reward and reads the fake, the texts and the panels. The last test stands apart: it builds its
// own worlds to check which AI spawner a match scene ends up with.
struct Campaign final : ICampaignProgress, ILevelRules, ICoins, IEndGameAds {
    int savedLevel = 4, coins = 0;
    IEndGameAds::VideoResult video = IEndGameAds::VideoResult::Finished;
    int SavedPlayerLevel() override { return savedLevel; }
    void SavePlayerLevel(int level) override { savedLevel = level; }
    LevelData GenerateLevelData(int) override { return LevelData(0.f, 0.f, 0.f, 0); }
    float ChallengeTaskTime() override { return 200.f; }
    // Level 5 gives 50 * 5 + 100 = 350 at the default rate. A rate of 0 drops the flat 100 as
    // well, so the reward is exactly 0 and a win without a reward can be tested.
    int RewardForLevel(int level) override { return rewardPerLevel * level + (rewardPerLevel ? 100 : 0); }
    int rewardPerLevel = 50;
    void AddCoins(int c) override { coins += c; }
    void SkipableAd() override {}
    // Answers inside the call, so a test can check the outcome right after DoubleReward without
    // running a frame.
    void RewardedVideo(std::function<void(VideoResult)> done) override { done(video); }
};

struct EndGameTest : ::testing::Test {
    engine::World world;
    engine::World::Scope scope{world};
    Campaign campaign;
    // These point into the loaded scene, so they go stale on a reload and Open looks them up
    // again.
    EndGame* end = nullptr;
    engine::Text* reward = nullptr;
    engine::Text* next = nullptr;
    int wins = 0, losses = 0, doubled = 0;

    void SetUp() override {
        world.Registry().Set<ICampaignProgress>(&campaign);
        world.Registry().Set<ILevelRules>(&campaign);
        world.Registry().Set<ICoins>(&campaign);
        world.Registry().Set<IEndGameAds>(&campaign);
        // The scene below names its components by type string, so the types have to be registered
        // before it is loaded.
        RegisterNetworkTypes(world);
        RegisterMatchTypes(world);
        world.Scenes().RegisterScene(
            "Level", engine::Json{{"name", "Level"},
                                  {"objects",
                                   {{{"name", "End"}, {"components", {{{"type", "EndGame"}}, {{"type", "EndPanel"}}}}},
                                    {{"name", "Controller"}, {"components", {{{"type", "LevelManager"}}}}}}}});
        // Kept as the last step: a fatal assertion in Open returns from Open alone, and GoogleTest
        // then skips the test body because SetUp failed.
        Open();
    }
    // The level (again), its end of game and its panels.
    void Open() {
        // A test may open the scene again, and the counts must cover the current scene alone.
        wins = losses = doubled = 0;
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Level"));
        end = world.FindObjectOfType<EndGame>();
        ASSERT_NE(end, nullptr);
        reward = end->_rewardText.Get();
        next = end->_nextLevelText.Get();
        ASSERT_NE(reward, nullptr) << "the plain win panel gives the end of game its texts";
        end->_onWinEvent.AddListener([this] { ++wins; });
        end->OnLoseEvent.AddListener([this] { ++losses; });
        end->_onDoubleReward.AddListener([this] { ++doubled; });
        // Leaves time for first-frame work: the match controller hooks itself to the win event
        // then, and a win called earlier would not reach it.
        for (int i = 0; i < 3; ++i) world.Frame(0.02f);
    }
    // A missing panel counts as not shown, so a false result does not prove that the panel exists.
    bool Shown(engine::GameObject* panel) { return panel && panel->ActiveSelf(); }
};

TEST_F(EndGameTest, WinningLevelFourShowsAndPaysTheRewardOfLevelFiveOnce) {
    LevelManager* level = LevelManager::Instance(world);
    ASSERT_EQ(level->CurrentLevel(), 4);
    end->OnWin();
    end->OnWin();  // decided once per scene
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(reward->GetText(), "+ 350");
    EXPECT_EQ(next->GetText(), "LVL 5");
    // Level 4 was won, but the reward is that of the level reached. Had the second OnWin paid too,
    // the sum would be above 350.
    EXPECT_EQ(campaign.coins, 350);
    EXPECT_EQ(campaign.savedLevel, 5);
    // The test calls the end of game alone, so this shows that the win was passed on to the match
    // controller.
    EXPECT_TRUE(level->GameOver());
    auto* panel = end->GetGameObject().GetComponent<EndPanel>();
    EXPECT_TRUE(Shown(panel->WinPanel()));
    EXPECT_FALSE(Shown(panel->LosePanel()));
}

TEST_F(EndGameTest, TheDoubleRewardIsOfferedOnlyOnAReward) {
    for (int perLevel : {50, 0}) {
        SCOPED_TRACE(perLevel);
        // The saved level carries over between the passes: the first wins level 4 for 350, the
        // second wins level 5 for 0.
        campaign.rewardPerLevel = perLevel;
        Open();
        end->OnWin();
        auto* panel = end->GetGameObject().GetComponent<EndPanel>();
        ASSERT_TRUE(Shown(panel->WinPanel()));
        engine::Transform* twice = panel->WinPanel()->GetTransform().Find("Double Reward Button");
        // The button has to exist in both passes; the reward decides whether it is active.
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(twice->GetGameObject().ActiveSelf(), perLevel > 0) << reward->GetText();
    }
}

TEST_F(EndGameTest, TheDoubleRewardPaysOnlyForAVideoWatchedToTheEnd) {
    end->OnWin();
    struct Case {
        IEndGameAds::VideoResult video;
        int coins;
        const char* text;
        int doubled;
    };
    // Watched: paid again and doubled. Skipped: nothing paid, the text rewritten and the event
    // fired. Failed: nothing at all.
    const Case cases[] = {{IEndGameAds::VideoResult::Finished, 700, "+ 700", 1},
                          {IEndGameAds::VideoResult::Skipped, 700, "+ 700", 2},
                          {IEndGameAds::VideoResult::Failed, 700, "+ 700", 2}};
    // The cases share one win, so the expected figures are running totals: 350 from the win plus
    // 350 for the watched video make 700, and the next two add no coins. In another order the
    // figures would differ.
    for (const Case& c : cases) {
        campaign.video = c.video;
        end->DoubleReward();
        EXPECT_EQ(campaign.coins, c.coins);
        EXPECT_EQ(reward->GetText(), c.text);
        EXPECT_EQ(doubled, c.doubled);
    }
}

TEST_F(EndGameTest, ALossOpensTheLosePanelAndPaysNothing) {
    end->OnLose();
    // The first outcome stands: a win called after the loss raises no event, pays nothing and
    // leaves the saved level at 4.
    end->OnWin();
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
    EXPECT_EQ(campaign.coins, 0);
    EXPECT_EQ(campaign.savedLevel, 4);
    auto* panel = end->GetGameObject().GetComponent<EndPanel>();
    EXPECT_TRUE(Shown(panel->LosePanel()));
}

}  // namespace

namespace {

// One spawner per scene: the match controller's set-up builds one from the level's containers
// only when the scene brings none of its own.
TEST(SpawnerRuleTest, AScenesOwnSpawnerIsKeptAndNoSecondIsAdded) {
    // Each pass gets a fresh world, so a spawner from the first cannot be counted in the second.
    for (bool own : {false, true}) {
        engine::World world;
        engine::World::Scope scope(world);
        RegisterNetworkTypes(world);
        RegisterMatchTypes(world);
        engine::Json objects = engine::Json::array();
        objects.push_back({{"name", "Level"},
                           {"children",
                            {{{"name", "SpawnPoints"},
                              {"children",
                               {{{"name", "Crewmate"}, {"children", {{{"name", "C0"}}}}},
                                {{"name", "Impostor"}, {"children", {{{"name", "I0"}}, {{"name", "I1"}}}}},
                                {{"name", "Monster"}, {"children", {{{"name", "M0"}}}}}}}},
                             {{"name", "PatrolPoints"}, {"children", {{{"name", "P0"}}, {{"name", "P1"}}}}}}}});
        if (own) objects.push_back({{"name", "OwnSpawner"}, {"components", {{{"type", "AISpawner"}}}}});
        world.Scenes().RegisterScene("Level", engine::Json{{"name", "Level"}, {"objects", objects}});
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Level"));
        SetUpMatchScene(world, *world.Scenes().GetActiveScene(), false, 0);
        world.Frame(0.02f);  // the spawner takes its patrol points on its first frame
        std::vector<AISpawner*> spawners = world.FindObjectsOfType<AISpawner>();
        // Fatal on purpose, since the lines below index the first element.
        ASSERT_EQ(spawners.size(), 1u) << (own ? "with" : "without") << " a spawner of its own";
        // The object's name tells the two cases apart: the scene's own spawner was kept, or one
        // was built on the match controller's object.
        EXPECT_EQ(spawners[0]->GetGameObject().Name(), own ? "OwnSpawner" : "MatchController");
        if (!own) {
            // Two matches I0 and I1 under Impostor. The single points under Crewmate and Monster
            // are not added, or there would be four.
            EXPECT_EQ(spawners[0]->SpawnPoints().size(), 2u);
            EXPECT_NE(spawners[0]->SpawnPointContainer.Get(), nullptr);
            EXPECT_EQ(spawners[0]->PatrolPoints().size(), 2u);
        }
    }
}

}  // namespace
