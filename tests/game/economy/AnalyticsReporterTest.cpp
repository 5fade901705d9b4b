// The analytics reports: the playtime buckets, a campaign end reported as "Game Over" with its
// figures, nothing from an online match but hat purchases, and the events in the local file.
#include <gtest/gtest.h>

#include <fstream>

#include "EconomyTestWorld.h"
#include "engine/services/JsonLinesAnalytics.h"
#include "game/economy/AnalyticsReporter.h"
#include "game/network/MatchLink.h"

namespace {

using economytest::EconomyWorld;
using game::AnalyticsReporter;

// Keeps a copy of each event with its parameters in the order they were given, so tests can
// compare both content and order.
struct RecordedEvents final : engine::IAnalyticsService {
    bool CustomEvent(const std::string& name, const engine::AnalyticsParameters& parameters) override {
        events.push_back({name, parameters});
        return true;
    }
    std::vector<std::pair<std::string, engine::AnalyticsParameters>> events;
};

// The match controller as the reporter sees it: only its mode.
struct Match final : game::IMatchController {
    // Tests switch this after the match has been registered, so the reporter has to ask for the
    // mode at each event and not remember it.
    game::gameMode mode = game::gameMode::Campaing;
    game::gameMode GetGameMode() const override { return mode; }
    bool IsGameOver() const override { return false; }
    std::uint8_t GetNextSpawnPoint(game::playerType) override { return 0; }
    engine::Transform* GetSpawnPoint(std::uint8_t, game::playerType) override { return nullptr; }
    bool GetSpawnPlace(std::uint8_t, game::playerType, engine::Vector3&, engine::Quaternion&) override { return false; }
    void StartCountdown(double) override {}
    void ConfirmMatchStart(bool) override {}
};

struct Reports : EconomyWorld {
    Reports() : EconomyWorld("analytics") {
        reporter = world.CreateObject("Analytics")->AddComponent<AnalyticsReporter>();
        // The reporter takes ownership of the recorder. The plain pointer kept here is good for as
        // long as the reporter holds that service.
        auto service = std::make_unique<RecordedEvents>();
        recorded = service.get();
        reporter->SetService(std::move(service));
        world.Registry().Set<game::IMatchController>(&match);
    }
    // Looks at the parameters of the events with this name and returns the first playtime found. A
    // missing one gives "(none)", which shows up clearly in a failed comparison, and std::get
    // throws if the value is not a string.
    std::string PlaytimeOf(const std::string& event) {
        for (auto& [name, params] : recorded->events)
            if (name == event)
                for (auto& [key, value] : params)
                    if (key == "Playtime") return std::get<std::string>(value);
        return "(none)";
    }
    AnalyticsReporter* reporter = nullptr;
    RecordedEvents* recorded = nullptr;
    Match match;
};

TEST(AnalyticsReporterTest, PlaytimeBuckets) {
    // The entries sit near the edges of the buckets. Under a minute the seconds are cut down to
    // tens, so 59 gives "50 Seconds"; 89 is still "1 Minute" while 95 has reached the half. From
    // 300 on there is one open bucket, and a negative time falls into the lowest.
    const std::pair<int, const char*> table[] = {
        {0, "Less than 10 Seconds"}, {9, "Less than 10 Seconds"}, {10, "10 Seconds"}, {59, "50 Seconds"},
        {60, "1 Minute"},  {89, "1 Minute"}, {95, "1 and half Minute"}, {120, "2 Minutes"}, {239, "3 Minutes"},
        {299, "4 Minutes"}, {300, "More than 5 minutes"}, {-3, "Less than 10 Seconds"}};
    for (auto [seconds, text] : table) EXPECT_EQ(game::PlaytimeBucket(seconds), text) << seconds;
}

// The playtime is the whole seconds since the start, truncated: 299.9 s is still "4 Minutes".
TEST(AnalyticsReporterTest, TheGameOverCarriesItsFiguresAndThePlaytimeSinceTheStart) {
    struct Case {
        float seconds;
        const char* bucket;
    };
    for (const Case c : {Case{299.9f, "4 Minutes"}, Case{300.f, "More than 5 minutes"}}) {
        SCOPED_TRACE(c.seconds);
        Reports r;
        // This lead time exposes a clock that starts too early: counted from the scene load, the
        // first case would be 302.9 s and land in "More than 5 minutes".
        r.Run(3.f, 0.25f);  // the level starts a while after the scene loaded
        r.reporter->LevelEvent("Start Level", 4);
        // The longer case needs the summed steps to reach the full 300. If rounding left them
        // slightly short, truncation would give 299 and the bucket "4 Minutes".
        r.Run(c.seconds, 0.05f);
        r.reporter->LevelEvent("Game Over", 4);
        ASSERT_EQ(r.recorded->events.size(), 2u);
        EXPECT_EQ(r.recorded->events[0].first, "Start Level");
        EXPECT_EQ(r.recorded->events[0].second,
                  (engine::AnalyticsParameters{{"Level", 4}, {"Enemies", 0}}));
        const auto& over = r.recorded->events[1];
        EXPECT_EQ(over.first, "Game Over");
        // The size is asserted first because the loop below indexes five entries. The keys are
        // compared by position, so their order is part of what is tested.
        ASSERT_EQ(over.second.size(), 5u);
        const char* keys[] = {"Level", "Enemies", "Completed Tasks", "Challenge Tasks", "Playtime"};
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(over.second[i].first, keys[i]);
        EXPECT_EQ(r.PlaytimeOf("Game Over"), c.bucket);
    }
}

TEST(AnalyticsReporterTest, OnlineOnlyHatPurchasesAreReported) {
    Reports r;
    r.match.mode = game::gameMode::Multiplayer;
    // Each of these calls would be a campaign report. LevelEvent is also called directly, so the
    // online check has to cover it and not just the calls for starting, restarting and winning.
    r.reporter->StartLevel();
    r.reporter->LevelEvent("Game Over", 1);
    r.reporter->RestartLevel();
    r.reporter->Win();
    EXPECT_TRUE(r.recorded->events.empty());
    r.reporter->PurchaseHat("Crown");
    ASSERT_EQ(r.recorded->events.size(), 1u);
    EXPECT_EQ(r.recorded->events[0].first, "Purchase Hat");
}

TEST(AnalyticsReporterTest, TheLocalProviderAppendsOneLinePerEventInTheDataFolder) {
    Reports r;
    auto* file = r.world.CreateObject("Local")->AddComponent<AnalyticsReporter>();
    (void)file;  // a second reporter leaves; the first keeps its service
    r.Frame();
    // The service is made straight from the provider list, without a reporter, so the file holds
    // just the two events sent below.
    auto service = engine::AnalyticsProviders::Of(r.world).Make(r.world, "local-file");
    auto* local = dynamic_cast<engine::JsonLinesAnalytics*>(service.get());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(std::filesystem::path(local->Path()).parent_path(), r.world.GetPaths().persistentDataPath);
    // A fixed clock makes the whole line predictable, so it can be compared as text.
    local->SetClock([] { return 1766700000123LL; });
    EXPECT_TRUE(local->CustomEvent("Game Over", {{"Level", 2}, {"Playtime", std::string("1 Minute")}}));
    EXPECT_TRUE(local->CustomEvent("Purchase Hat", {{"Purchased Hat", std::string("Top \"Hat\"")}}));
    // The file is read while the service still exists, so each line must have reached the file by
    // the time CustomEvent returns.
    std::ifstream in(local->Path());
    std::string first, second, more;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, R"({"time":1766700000123,"event":"Game Over","parameters":{"Level":2,"Playtime":"1 Minute"}})");
    // The quotes inside the hat's name must come out escaped, or the line would not be valid JSON.
    EXPECT_EQ(second, R"({"time":1766700000123,"event":"Purchase Hat","parameters":{"Purchased Hat":"Top \"Hat\""}})");
    // A third read has to fail, which shows that two events made exactly two lines.
    EXPECT_FALSE(std::getline(in, more));
}

}  // namespace

#include "game/match/EndGame.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchRegistration.h"
#include "game/network/NetworkRegistration.h"

namespace {

// A campaign level as it is played: the match controller reports the start on its first frame
// and the end of game reports the end, win or loss.
struct Campaign final : game::ICampaignProgress, game::ILevelRules, game::ICoins {
    // This level and the 2 given to the level data below are the figures expected in the start
    // report, Level 3 and Enemies 2.
    int SavedPlayerLevel() override { return 3; }
    void SavePlayerLevel(int) override {}
    game::LevelData GenerateLevelData(int) override { return game::LevelData(0.f, 0.f, 0.f, 2); }
    float ChallengeTaskTime() override { return 500.f; }
    int RewardForLevel(int) override { return 100; }
    void AddCoins(int) override {}
};

TEST(AnalyticsReporterTest, ACampaignLevelReportsItsStartAndAGameOverWonOrLost) {
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "lost");
        engine::World world(economytest::Options("analytics-campaign"));
        engine::World::Scope scope(world);
        Campaign campaign;
        // One object stands in for three interfaces. Each is registered under its own type, since
        // the game code looks them up separately.
        world.Registry().Set<game::ICampaignProgress>(&campaign);
        world.Registry().Set<game::ILevelRules>(&campaign);
        world.Registry().Set<game::ICoins>(&campaign);
        // The scene below names its components by type, so the types have to be registered before
        // it is loaded.
        game::RegisterNetworkTypes(world);
        game::RegisterMatchTypes(world);
        auto* reporter = world.CreateObject("Analytics")->AddComponent<AnalyticsReporter>();
        auto service = std::make_unique<RecordedEvents>();
        RecordedEvents* recorded = service.get();
        // The recorder is in place before the scene loads, because the start is reported on the
        // controller's first frame. The reporter must also survive the loading of the scene, as
        // the recorded events belong to its service.
        reporter->SetService(std::move(service));
        world.Scenes().RegisterScene(
            "Level", engine::Json{{"name", "Level"},
                                  {"objects",
                                   {{{"name", "End"}, {"components", {{{"type", "EndGame"}}, {{"type", "EndPanel"}}}}},
                                    {{"name", "Controller"}, {"components", {{{"type", "LevelManager"}}}}}}}});
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Level"));
        for (int i = 0; i < 5; ++i) world.Frame(0.02f);
        // 95 times 20 frames of 0.05 s make 95 s of play. The few short frames before and after
        // add at most 0.2 s, so the playtime stays well inside "1 and half Minute".
        for (int i = 0; i < 95 * 20; ++i) world.Frame(0.05f);
        auto* end = world.FindObjectOfType<game::EndGame>();
        ASSERT_NE(end, nullptr);
        if (won)
            end->OnWin();
        else
            end->OnLose();
        // Leaves a few frames for the end of the game to be reported. The count that follows also
        // rules out a second report for the same end, whether won or lost.
        for (int i = 0; i < 5; ++i) world.Frame(0.02f);
        ASSERT_EQ(recorded->events.size(), 2u);
        EXPECT_EQ(recorded->events[0].first, "Start Level");
        EXPECT_EQ(recorded->events[0].second, (engine::AnalyticsParameters{{"Level", 3}, {"Enemies", 2}}));
        EXPECT_EQ(recorded->events[1].first, "Game Over");
        // The playtime is the last parameter of the event, so back() picks it out whatever the
        // task figures before it are.
        EXPECT_EQ(recorded->events[1].second.back(),
                  (std::pair<std::string, engine::AnalyticsValue>{"Playtime", std::string("1 and half Minute")}));
    }
}

}  // namespace
