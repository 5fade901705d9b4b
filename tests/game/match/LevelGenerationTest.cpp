// The campaign's level generation with the shipped defaults: the budgets of levels 0, 1 and 10,
// how the budget left for the stats is dealt out (every point, the small remainder whole), the
// limits on the bonuses, the rewards, and the settings file's monster floor.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/World.h"
#include "game/settings/LevelsSettings.h"

using namespace game;

namespace {

using Stats = LevelsSettings::LevelStats;

struct LevelGenerationTest : ::testing::Test {
    engine::World world{[] {
        engine::WorldOptions o;
        o.logLevel = engine::LogLevel::Error;
        o.seed = 11;
        return o;
    }()};
    LevelsSettings settings;
    void SetUp() override { settings.RuntimeInit(world); }
    // Factors of 1 and limits that never bite: the debug figures are then the raw sums.
    void RawSums() { settings.SetTuning(100, 25, 1, 5, 100.f, Stats(1e9f, -1e9f, -1e9f), Stats(1.f, 1.f, 1.f)); }
};

TEST_F(LevelGenerationTest, BudgetsOfLevelsZeroOneAndTen) {
    RawSums();
    struct Case {
        int level;
        std::map<int, std::pair<float, float>> allowed;  // monsters -> (their cost, left for stats)
    };
    const std::vector<Case> cases = {
        {0, {{1, {0.f, 100.f}}}},                                    // two would cost exactly 100
        {1, {{1, {0.f, 125.f}}, {2, {100.f, 25.f}}}},                // three would cost 300
        {10, {{1, {0.f, 350.f}}, {2, {100.f, 250.f}}, {3, {300.f, 50.f}}}},  // four falls to three
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int draw = 0; draw < 400; ++draw) {
            LevelsSettings::DebugStats debug;
            LevelsSettings::LevelData data = settings.GenerateLevelData(c.level, debug);
            auto it = c.allowed.find(data.enemies);
            ASSERT_NE(it, c.allowed.end()) << "level " << c.level << " drew " << data.enemies << " monsters";
            seen.insert(data.enemies);
            EXPECT_FLOAT_EQ(debug.levelScore, 100.f + 25.f * c.level);
            EXPECT_FLOAT_EQ(debug.enemiesScore, it->second.first);
            EXPECT_FLOAT_EQ(debug.statsScore, it->second.second);
            // Every point left goes to the stats, none more.
            EXPECT_NEAR(debug.speedBeforeDivision + debug.roamRangeBeforeDivision + debug.roamWaitBeforeDivision,
                        it->second.second, 1e-3f);
        }
        EXPECT_EQ(seen.size(), c.allowed.size()) << "level " << c.level << " never drew every allowed count";
    }
}

TEST_F(LevelGenerationTest, PacketsTakeTurnsAndASmallRemainderIsOnePacket) {
    // 125 points for one monster: speed and range get at least one packet of 10 or more each
    // (wait gets what the two first packets left, possibly nothing).
    RawSums();
    for (int draw = 0; draw < 400; ++draw) {
        LevelsSettings::DebugStats debug;
        if (settings.GenerateLevelData(1, debug).enemies != 1) continue;
        EXPECT_GE(debug.speedBeforeDivision, 10.f);
        EXPECT_GE(debug.roamRangeBeforeDivision, 10.f);
        EXPECT_GE(debug.roamWaitBeforeDivision, 0.f);
    }
    // A budget of 7 is a single final packet of exactly 7, all of it speed.
    settings.SetTuning(7, 0, 1, 1, 100.f, Stats(1e9f, -1e9f, -1e9f), Stats(1.f, 1.f, 1.f));
    LevelsSettings::LevelData data = settings.GenerateLevelData(0);
    EXPECT_FLOAT_EQ(data.speed, 7.f);
    EXPECT_FLOAT_EQ(data.roamRange, 0.f);
    EXPECT_FLOAT_EQ(data.roamWait, 0.f);
}

TEST_F(LevelGenerationTest, SpeedHasACeilingRangeAndWaitAFloor) {
    settings.SetTuning(1000, 0, 1, 1, 100.f, Stats(3.f, 5.f, -2.f), Stats(1.f, 0.f, -1.f));
    LevelsSettings::LevelData data = settings.GenerateLevelData(0);
    EXPECT_FLOAT_EQ(data.speed, 3.f);       // hundreds of points, cut to the ceiling
    EXPECT_FLOAT_EQ(data.roamRange, 5.f);   // nothing, raised to the floor
    EXPECT_FLOAT_EQ(data.roamWait, -2.f);   // far below, raised to the floor
    EXPECT_EQ(data.enemies, 1);
    // The debug figures are before the division and the limits.
    EXPECT_GT(settings.LatestDebugStats().speedBeforeDivision, 3.f);
}

TEST_F(LevelGenerationTest, BonusesAreSharedByTheMonsters) {
    settings.SetTuning(1000, 0, 3, 3, 100.f, Stats(1e9f, -1e9f, -1e9f), Stats(1.f, 1.f, 1.f));
    LevelsSettings::DebugStats debug;
    LevelsSettings::LevelData data = settings.GenerateLevelData(0, debug);
    ASSERT_EQ(data.enemies, 3);
    EXPECT_FLOAT_EQ(data.speed * 3.f, debug.speedBeforeDivision);
}

TEST_F(LevelGenerationTest, Rewards) {
    EXPECT_EQ(settings.GetLevelReward(3), 250);
    EXPECT_EQ(settings.GetLevelPower(3), 175);
    EXPECT_EQ(settings.GetLevelReward(5), 350);
}

// The first levels' monsters see less far, by a share that shrinks each level, and the easing
// takes no random number: a seed draws the same monsters and bonuses with it as without it.
TEST_F(LevelGenerationTest, TheFirstLevelsSeeLessFarAndDrawAsWithoutIt) {
    settings.ReadJson(engine::Json{{"_earlyLevels", 3}, {"_earlySightRange", -3.f}}, world);
    const std::vector<std::pair<int, float>> cases = {{1, -3.f}, {2, -2.f}, {3, -1.f}, {4, 0.f}, {40, 0.f}, {0, 0.f}};
    for (const auto& [level, sight] : cases) {
        world.Random().Seed(5);
        const LevelsSettings::LevelData eased = settings.GenerateLevelData(level);
        EXPECT_FLOAT_EQ(eased.sightRange, sight) << "level " << level;
        LevelsSettings plain;
        plain.RuntimeInit(world);
        world.Random().Seed(5);
        const LevelsSettings::LevelData drawn = plain.GenerateLevelData(level);
        EXPECT_EQ(eased.enemies, drawn.enemies) << "level " << level;
        EXPECT_FLOAT_EQ(eased.speed, drawn.speed) << "level " << level;
        EXPECT_FLOAT_EQ(plain.GenerateLevelData(level).sightRange, 0.f);
    }
}

TEST_F(LevelGenerationTest, AMonsterFloorBelowOneIsAnErrorNamingTheFileAndOneIsUsed) {
    std::vector<std::string> errors;
    world.Logger().OnLine.Add([&](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::Error) errors.push_back(line);
    });
    settings.ReadJson(engine::Json{{"_minEnemies", 0}, {"_maxEnemies", 4}}, world);
    EXPECT_EQ(settings.MinEnemies(), 1);
    EXPECT_EQ(settings.MaxEnemies(), 4);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("settings/LevelsSettings.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("_minEnemies"), std::string::npos);
    for (int i = 0; i < 50; ++i) EXPECT_GE(settings.GenerateLevelData(0).enemies, 1);
}

}  // namespace
