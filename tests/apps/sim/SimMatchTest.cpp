// Whole bot matches of one-minute rooms on the simulator's own room server and virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/crewfall-sim/SimRoom.h"
#include "apps/crewfall-sim/SimRun.h"

namespace crewfall::sim {
namespace {

RoomPlan OneMinuteRoom(int index) {
    RoomPlan plan;
    plan.index = index;
    plan.seed = 40 + static_cast<std::uint32_t>(index);
    plan.timeLimitMinutes = 1;
    plan.folder = (std::filesystem::temp_directory_path() / ("crewfall-sim-test-" + std::to_string(::getpid()) + "-" +
                                                             std::to_string(index)))
                      .string();
    return plan;
}

TEST(SimMatchTest, TwelveSeatRoomPlaysToItsWinnersWithBotsInTheFreeSeats) {
    RoomPlan plan = OneMinuteRoom(0);
    plan.crewmates = 9;
    plan.impostors = 3;
    const MatchRecord r = PlayRoom(plan);
    EXPECT_EQ(r.failure, "");
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.winner, Winner::None);
    // Within the minute (earlier when a side is wiped out), never past it by more than a few frames.
    EXPECT_GT(r.seconds, 0);
    EXPECT_LT(r.seconds, 61);
    // Eleven bots besides the host's own player, sampled while alive.
    EXPECT_GT(r.botSeconds, 11 * 10.0);
    EXPECT_LE(r.botSeconds, 11 * r.seconds + 1);
    EXPECT_FALSE(std::filesystem::exists(plan.folder));
}

TEST(SimMatchTest, FaultsStillEndEveryMatchWithOneAgreedWinner) {
    struct Case {
        Fault fault;
        const char* what;
    } cases[] = {{Fault::Loss, "20% loss and 200 ms +- 100 ms"}, {Fault::HostQuits, "the host quits halfway"}};
    int index = 1;
    for (const Case& c : cases) {
        RoomPlan plan = OneMinuteRoom(index++);
        plan.clients = 2;
        plan.fault = c.fault;
        const MatchRecord r = PlayRoom(plan);
        EXPECT_EQ(r.failure, "") << c.what;
        EXPECT_TRUE(r.finished) << c.what;
        EXPECT_TRUE(r.agreed) << c.what;
        EXPECT_LT(r.seconds, 66) << c.what;
    }
}

TEST(SimMatchTest, RoomsOnThreadsEachPlayTheirMatch) {
    SimOptions options;
    options.matches = 3;
    options.rooms = 3;
    options.timeLimitMinutes = 1;
    std::ostringstream log;
    const RunOutcome run = RunMatches(options, log);
    ASSERT_EQ(run.error, "");
    const RunSummary s = Summarize(run.records);
    EXPECT_EQ(s.finished, 3) << log.str();
    EXPECT_EQ(s.failures, 0) << log.str();
    // Faster than real time: three minutes of matches (and lobbies) in well under that.
    EXPECT_GT(run.simulatedSeconds, 180);
}

}  // namespace
}  // namespace crewfall::sim
