/*
 * Checks a countdown timer and a random range that draw their inputs from the current world.
 * Passing a delta to Tick needs no world, so the first tests do plain arithmetic; the overload
 * without one reads the world's frame time, and the random draws need a world as well. Tests that
 * use these create a world and hold a scope on it while they run. The last test leaves that out
 * and expects the process to die with a message.
 */
#include <gtest/gtest.h>

#include <set>

#include "RuntimeTestWorld.h"
#include "game/runtime/AdvanceRange.h"
#include "game/runtime/RootSquaredAttribute.h"
#include "game/runtime/Timer.h"

using Kelvane::Utilities::AdvanceRange;
using Kelvane::Utilities::Timer;

namespace {

// A new timer holds 0, not its duration, so it counts as elapsed until Reset is called. Ticking
// goes on below zero: 0 - 0.5 = -0.5.
TEST(TimerTest, NeverResetIsNotRunningAndTicksBelowZero) {
    Timer t(2.f);
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.CurrentTime(), 0.f);
    EXPECT_TRUE(t.Tick(0.5f));
    EXPECT_FLOAT_EQ(t.CurrentTime(), -0.5f);
    EXPECT_FALSE(t.Running());
}

TEST(TimerTest, CountdownAutoResetAndClear) {
    Timer t(1.f);
    t.Reset();
    EXPECT_TRUE(t.Running());
    EXPECT_FALSE(t.Tick(0.4f));
    EXPECT_FLOAT_EQ(t.CurrentTime(), 0.6f);
    // A frame longer than the whole period fires once and restarts at the full duration.
    EXPECT_TRUE(t.Tick(2.5f, true));
    // The overshoot is dropped: 0.6 - 2.5 is -1.9, yet the timer goes to 1.0 and does not carry
    // the rest into the next period.
    EXPECT_FLOAT_EQ(t.CurrentTime(), 1.f);
    // Without auto-reset the overshoot stays.
    EXPECT_TRUE(t.Tick(1.5f));
    EXPECT_FLOAT_EQ(t.CurrentTime(), -0.5f);

    // The flag decides whether the new duration also restarts the countdown; without it the
    // remaining -0.5 is kept.
    t.SetTime(3.f, false);
    EXPECT_FLOAT_EQ(t.CurrentTime(), -0.5f);
    t.SetTime(3.f, true);
    EXPECT_FLOAT_EQ(t.CurrentTime(), 3.f);
    t.Clear();
    EXPECT_FALSE(t.Running());
}

TEST(TimerTest, NegativeDeltaLengthensTheRemainingTime) {
    Timer t(1.f);
    t.Reset();
    // Subtracting a negative delta adds time, 1 + 0.25 = 1.25, even beyond the duration.
    EXPECT_FALSE(t.Tick(-0.25f));
    EXPECT_FLOAT_EQ(t.CurrentTime(), 1.25f);
    // Even a stopped timer can be pushed back into running.
    t.Clear();
    EXPECT_FALSE(t.Tick(-0.1f, true));
    EXPECT_TRUE(t.Running());
}

TEST(TimerTest, TickReadsTheWorldsScaledFrameTime) {
    engine::World world(runtimetest::TempWorldOptions("timer"));
    engine::World::Scope scope(world);
    world.Time().SetTimeScale(0.5f);
    // A frame of 0.2 s at time scale 0.5 counts as 0.1 s, so the first timer goes from 1 to 0.9.
    world.Frame(0.2f);
    Timer t(1.f);
    t.Reset();
    EXPECT_FALSE(t.Tick());
    EXPECT_FLOAT_EQ(t.CurrentTime(), 0.9f);
    Timer period(0.05f);
    period.Reset();
    // A bool argument selects auto-reset with the world's frame time; it is not taken as a delta
    // of 1. The 0.1 s frame exceeds the 0.05 s period, so the timer fires and restarts.
    EXPECT_TRUE(period.Tick(true));
    EXPECT_FLOAT_EQ(period.CurrentTime(), 0.05f);

    for (int i = 0; i < 200; ++i) {
        Timer staggered(2.f);
        staggered.ResetRandom();
        ASSERT_GE(staggered.CurrentTime(), 0.f);
        ASSERT_LE(staggered.CurrentTime(), 2.f);
    }
}

// Both ends are truncated first, then the upper one is included. With 500 draws from at most three
// values, missing one by chance is practically impossible.
TEST(AdvanceRangeTest, IntegerDrawsIncludeBothTruncatedEnds) {
    engine::World world(runtimetest::TempWorldOptions("range"));
    engine::World::Scope scope(world);
    struct Case {
        float min, max;
        std::set<int> expected;
    };
    const Case cases[] = {
        {1.9f, 3.7f, {1, 2, 3}},
        {-2.7f, -0.5f, {-2, -1, 0}},  // truncation goes toward zero
        {4.f, 4.f, {4}},
    };
    for (const Case& c : cases) {
        AdvanceRange range(c.min, c.max);
        std::set<int> seen;
        for (int i = 0; i < 500; ++i)
            seen.insert(range.GetRandomInt());
        EXPECT_EQ(seen, c.expected) << c.min << ".." << c.max;
    }

    AdvanceRange range(1.9f, 3.7f);
    int calledMin = 0, calledMax = 0, result = 0;
    range.GetRandomIntCustom(
        [&](int min, int maxExclusive, int& out) {
            calledMin = min;
            calledMax = maxExclusive;
            out = 42;
        },
        result);
    // The callback receives 1 and 4 for the range 1.9 to 3.7: the truncated minimum, and the
    // truncated maximum plus one because its upper bound is exclusive.
    EXPECT_EQ(calledMin, 1);
    EXPECT_EQ(calledMax, 4);
    EXPECT_EQ(result, 42);

    for (int i = 0; i < 500; ++i) {
        float f = range.GetRandom();
        ASSERT_GE(f, 1.9f);
        ASSERT_LE(f, 3.7f);
        engine::Vector2 v = range.GetRandomVector2();
        ASSERT_GE(v.x, 1.9f);
        ASSERT_LE(v.y, 3.7f);
    }
    [[maybe_unused]] Kelvane::Utilities::RootSquaredAttribute marker;
}

}  // namespace

// EXPECT_DEATH runs its block in a child process and matches the text against what that process
// writes to stderr, so the test program itself survives.
TEST(TimerDeathTest, TimersAndRangesOutsideAWorldFailLoudly) {
    // No world is current here: the frame time and the random numbers belong to a machine.
    EXPECT_DEATH(
        {
            Kelvane::Utilities::Timer timer(1.f);
            timer.Tick();
        },
        "outside any world");
    EXPECT_DEATH(
        {
            Kelvane::Utilities::AdvanceRange range;
            range.GetRandom();
        },
        "outside any world");
}
