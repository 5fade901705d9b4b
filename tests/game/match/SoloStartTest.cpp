// The lobby's START with free seats: bots take the seats the people left, the lobby's bot counts
// stay the floor, and the sides are drawn among the people and the bots together.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "game/match/SoloStart.h"

namespace {

using game::PlanFreeSeats;
using game::SeatPlan;

struct SeatCase {
    const char* what;
    int humans, impostorSeats, crewSeats, impostorBotsFloor, crewBotsFloor;
    bool changed;
    int bots;  // every bot, whatever its side
};

TEST(SoloStart, BotsTakeTheFreeSeatsAndTheLobbysCountsAreTheFloor) {
    const SeatCase cases[] = {
        {"alone in the default room", 1, 1, 1, 0, 0, true, 1},
        {"alone in a room of ten", 1, 2, 8, 0, 0, true, 9},
        {"alone, the lobby's bots kept", 1, 2, 8, 2, 3, true, 9},
        {"three people, a bot floor above the seats", 3, 1, 2, 1, 3, false, 0},
        {"a full room of people", 4, 1, 3, 0, 0, false, 0},
        {"full with the lobby's bots", 2, 2, 2, 1, 1, false, 2},
        {"alone, the lobby's bots fill the room", 1, 1, 2, 1, 1, false, 2},
    };
    for (const SeatCase& c : cases) {
        engine::Random random(7);
        const SeatPlan plan =
            PlanFreeSeats(c.humans, c.impostorSeats, c.crewSeats, c.impostorBotsFloor, c.crewBotsFloor, random);
        EXPECT_EQ(plan.changed, c.changed) << c.what;
        if (!c.changed) continue;
        EXPECT_EQ(plan.impostorBots + plan.crewmateBots, c.bots) << c.what;
        EXPECT_GE(plan.impostorBots, c.impostorBotsFloor) << c.what;
        EXPECT_GE(plan.crewmateBots, c.crewBotsFloor) << c.what;
        // Both sides are there: an impostor, and a crewmate, person or bot.
        EXPECT_GE(plan.impostorBots + plan.humanImpostors, 1) << c.what;
        EXPECT_GE(plan.crewmateBots + c.humans - plan.humanImpostors, 1) << c.what;
        EXPECT_EQ(plan.impostorBots + plan.humanImpostors, c.impostorSeats) << c.what;
    }
}

// One person in a room of two impostor and eight crew seats is never the only impostor: one seat goes
// to a bot and the other is drawn among the nine left; alone with one impostor seat it is always crew.
TEST(SoloStart, TheSidesAreDrawnAmongThePeopleAndTheBots) {
    engine::Random random(2027);
    int impostor = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const SeatPlan plan = PlanFreeSeats(1, 2, 8, 0, 0, random);
        ASSERT_GE(plan.impostorBots, 1) << "a lone player always has a bot on the other side or beside it";
        impostor += plan.humanImpostors;
    }
    EXPECT_NEAR(double(impostor) / draws, 1.0 / 9, 0.03) << "the one seat left to the draw falls to the person 1 in 9";
    for (int i = 0; i < 200; ++i) EXPECT_EQ(PlanFreeSeats(1, 1, 1, 0, 0, random).humanImpostors, 0);

    // Three people and seven bots for three impostor seats: about 0.9 human impostors a match.
    int humanImpostors = 0;
    for (int i = 0; i < draws; ++i) humanImpostors += PlanFreeSeats(3, 3, 7, 0, 0, random).humanImpostors;
    EXPECT_NEAR(double(humanImpostors) / draws, 0.9, 0.08);
}

}  // namespace
