#include <gtest/gtest.h>

#include "game/ui/MatchScreenRules.h"

namespace game::ui {
namespace {

TEST(LobbyConstraints, HumansAlwaysFitAndBotsFillOnlyTheSeatsLeft) {
    // Four players with one impostor: the crew cannot go below three.
    EXPECT_EQ(CrewmatesMin(SeatCounts{1, 3, 0, 4}), 3);
    // Two players, two impostors and two crewmates: at most two impostor bots, and with one
    // impostor bot at most one crewmate bot.
    SeatCounts two{2, 2, 0, 2};
    EXPECT_EQ(ImpostorBotsMax(two), 2);
    two.impostorBots = 1;
    EXPECT_EQ(CrewmateBotsMax(two), 1);
    struct Case {
        SeatCounts s;
        int impostorBotsMax, crewmateBotsMax, crewmatesMin;
    } cases[] = {
        {{1, 3, 0, 1}, 1, 3, 1},  // the main menu: one player
        {{1, 2, 0, 3}, 0, 0, 2},  // a full room: no bots at all
        {{3, 6, 1, 2}, 3, 6, 1},  // room to spare: each side is its own limit
        {{2, 2, 2, 2}, 2, 0, 1},  // impostor bots took the last seats
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImpostorBotsMax(c.s), c.impostorBotsMax) << c.s.impostors << "/" << c.s.crewmates;
        EXPECT_EQ(CrewmateBotsMax(c.s), c.crewmateBotsMax) << c.s.impostors << "/" << c.s.crewmates;
        EXPECT_EQ(CrewmatesMin(c.s), c.crewmatesMin) << c.s.impostors << "/" << c.s.crewmates;
    }
}

TEST(HudTime, MinutesAndTwoDigitSecondsUntilTimeUp) {
    struct Case {
        double left;
        const char* text;
    } cases[] = {{125.7, "2:05"}, {45.2, "0:45"}, {0.0, "Time Up!!!"}, {-3.0, "Time Up!!!"},
                 {0.4, "0:00"}, {600.0, "10:00"}, {59.99, "0:59"}};
    for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.left), c.text) << c.left;
}

TEST(HudReconnecting, ShowsTheSecondsTheSeatIsStillHeldRoundedUp) {
    struct Case {
        double left;
        const char* text;
    } cases[] = {{30.0, "Reconnecting... 30 s"}, {29.2, "Reconnecting... 30 s"},
                 {0.3, "Reconnecting... 1 s"}, {0.0, "Reconnecting... 0 s"}, {-1.0, "Reconnecting... 0 s"}};
    for (const Case& c : cases) EXPECT_EQ(ReconnectingText(c.left), c.text) << c.left;
}

TEST(HudAbilityBars, CooldownsFillUpAndTheInvisibilityEmptiesWithItsDuration) {
    struct Case {
        float durationLeft, cooldownLeft;
        float fill;
        bool duration;
    } cases[] = {
        {0.f, 0.f, 1.f, false},    // ready
        {0.f, 15.f, 0.f, false},   // just used: the cooldown starts full
        {0.f, 3.75f, 0.75f, false},
        {2.5f, 15.f, 0.5f, true},  // invisible: the duration shows, whatever the cooldown
        {0.f, 99.f, 0.f, false},   // a remaining time past the full one stays empty
    };
    for (const Case& c : cases) {
        const AbilityBar bar = InvisibilityBar(c.durationLeft, 5.f, c.cooldownLeft, 15.f);
        EXPECT_FLOAT_EQ(bar.fill, c.fill) << c.durationLeft << " / " << c.cooldownLeft;
        EXPECT_EQ(bar.duration, c.duration) << c.durationLeft << " / " << c.cooldownLeft;
    }
    EXPECT_FLOAT_EQ(CooldownFill(7.5f, 30.f), 0.75f);
    EXPECT_FLOAT_EQ(CooldownFill(3.f, 0.f), 1.f) << "a timer without a full time shows ready";
}

TEST(EndPanel, RewardPaysPerScoreUpToTheCap) {
    struct Case {
        int score, reward;
    } cases[] = {{0, 0}, {1, 100}, {4, 400}, {5, 500}, {9, 500}};
    for (const Case& c : cases) EXPECT_EQ(MatchReward(c.score, 100, 500), c.reward) << c.score;
}

TEST(EndPanel, PodiumPosesTheBestOnTheSpotsThereAre) {
    // Three spots and five crewmates: the three best, best first.
    EXPECT_EQ(PodiumOrder({1, 4, 0, 3, 2}, 3), (std::vector<int>{1, 3, 4}));
    // Two crewmates use only two of the spots.
    EXPECT_EQ(PodiumOrder({2, 5}, 3), (std::vector<int>{1, 0}));
    EXPECT_TRUE(PodiumOrder({}, 3).empty());
}

TEST(EndPanel, RematchCountdownInWholeSecondsToZero) {
    struct Case {
        double now;
        int left;
    } cases[] = {{100.0, 10}, {100.4, 9}, {109.99, 0}, {110.0, 0}, {130.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(RematchSecondsLeft(c.now, 100.0, 10.0), c.left) << c.now;
}

}  // namespace
}  // namespace game::ui
