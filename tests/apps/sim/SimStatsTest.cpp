/*
 * Checks the simulator's figures without playing a match, from made-up paths, match records and
 * command lines. StuckAfter turns a list of stretches into position samples for a fresh
 * StuckMeter, so the stuck cases are plain tables of seconds and speeds. Hand-made records go
 * through Summarize, and that summary goes on to PrintResults, whose text is searched for exact
 * lines. Command lines go through ParseSimOptions, which either refuses with an exit code and a
 * message or fills in the options.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "apps/crewfall-sim/SimRun.h"
#include "apps/crewfall-sim/SimStats.h"

namespace crewfall::sim {
namespace {

// A bot's path as (time, x, counted) samples every quarter second.
struct Stretch {
    double seconds;
    float metresPerSecond;
    bool counted = true;
};

// The meter gets one counted sample at time zero, then four a second, with clock and position
// carried over between stretches: {4, 0} then {2, 1} ends at 6 s and x 2.
double StuckAfter(const std::vector<Stretch>& path, double* botSeconds = nullptr) {
    StuckMeter meter;
    double t = 0;
    float x = 0;
    meter.Sample(t, {x, 0, 0}, true);
    for (const Stretch& s : path) {
        // The small tolerance keeps rounding from adding a sample: ten seconds give exactly 40.
        for (double end = t + s.seconds; t + 1e-9 < end;) {
            t += 0.25;
            x += s.metresPerSecond * 0.25f;
            meter.Sample(t, {x, 0, 0}, s.counted);
        }
    }
    if (botSeconds) *botSeconds = meter.BotSeconds();
    return meter.StuckSeconds();
}

// Once five seconds pass without progress the whole stretch counts, so ten still seconds give 10,
// not 5. At 0.05 m/s a bot covers 0.25 m in five seconds, too little to end the stretch.
TEST(StuckMeterTest, CountsOnlyStretchesOfFiveSecondsWithoutProgress) {
    struct Case {
        const char* what;
        std::vector<Stretch> path;
        double stuck;
    } cases[] = {
        {"walking", {{20, 1.f}}, 0},
        {"standing ten seconds counts all ten", {{10, 0.f}}, 10},
        {"four seconds still, a walk, four still", {{4, 0.f}, {2, 1.f}, {4, 0.f}}, 0},
        {"creeping under half a metre in five seconds", {{10, 0.05f}}, 10},
        {"hidden for a minute is not stuck", {{60, 0.f, false}}, 0},
        {"still before and after hiding, each under five", {{4, 0.f}, {10, 0.f, false}, {4, 0.f}}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(StuckAfter(c.path), c.stuck, 1e-6) << c.what;
}

TEST(StuckMeterTest, HiddenTimeIsNotBotTimeAndABehaviourChangeIsProgress) {
    double bot = 0;
    StuckAfter({{10, 1.f}, {10, 0.f, false}}, &bot);
    EXPECT_NEAR(bot, 10, 1e-6);

    // Standing at a task station while the brain moves from one behaviour to the next.
    StuckMeter meter;
    // Samples run from 0 to 10 s. Progress is reported before the sample of the same moment, so
    // the still time starts at 4 s.
    for (int i = 0; i <= 40; ++i) {
        const double t = i * 0.25;
        if (i == 16) meter.Progressed(t);  // at 4 s
        meter.Sample(t, {0, 0, 0}, true);
    }
    // Still from 4 s to 10 s: six seconds, all of them stuck once past five.
    EXPECT_NEAR(meter.StuckSeconds(), 6.0, 1e-6);
}

TEST(SimStatsTest, SummaryCountsDecidedMatchesAndPrintsEveryKnownBehaviour) {
    EXPECT_EQ(Median({}), 0);
    EXPECT_EQ(Median({3, 1, 2}), 2);
    EXPECT_EQ(Median({4, 1, 3, 2}), 2.5);

    MatchRecord crew;
    crew.finished = true;
    crew.winner = Winner::Crew;
    crew.seconds = 100;
    crew.kills = 2;
    crew.botSeconds = 90;
    crew.stuckSeconds = 9;
    crew.behaviours = {{"Flee", 3}};
    // A copy, so it keeps the 2 kills, 90 bot seconds, 9 stuck seconds and 3 Flee entries.
    MatchRecord impostors = crew;
    impostors.winner = Winner::Impostors;
    impostors.seconds = 200;
    impostors.agreed = false;
    MatchRecord hung;  // no winners: counts as a match, not in the win share or the median
    hung.failure = "no winners by the time limit";
    // Three finished records share those figures: 3 x 2 kills is 6, and 27 stuck of 270 bot
    // seconds is 0.1. Their lengths 100, 100 and 200 have the median 100.
    const RunSummary s = Summarize({crew, impostors, crew, hung});
    EXPECT_EQ(s.matches, 4);
    EXPECT_EQ(s.finished, 3);
    EXPECT_NEAR(s.CrewWinShare(), 2.0 / 3.0, 1e-9);
    EXPECT_EQ(s.medianSeconds, 100);
    EXPECT_EQ(s.kills, 6);
    EXPECT_NEAR(s.StuckShare(), 0.1, 1e-9);
    EXPECT_EQ(s.disagreements, 1);
    EXPECT_EQ(s.failures, 1);

    std::ostringstream out;
    // 400 simulated seconds in 10 real ones print as 40.00 x. Hide is known but never entered, so
    // it must still get a line, with 0.
    PrintResults(out, s, 10, 400, {"Flee", "Hide"});
    const std::string text = out.str();
    for (const char* line : {"RESULT crew_win_share 0.667 share\n", "RESULT stuck_share 0.1000 share\n",
                             "RESULT behaviour_Flee 9 count\n", "RESULT behaviour_Hide 0 count\n",
                             "RESULT behaviours_entered 1 count\n", "RESULT behaviours_known 2 count\n",
                             "RESULT median_match_seconds 100.0 s\n", "RESULT speed_vs_real_time 40.00 x\n",
                             "FAILURE no winners by the time limit\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST(SimOptionsTest, BadCommandLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<const char*> args;
        const char* message;  // empty: accepted
    } cases[] = {
        {{"--server", "localhost"}, "expected HOST:PORT"},
        {{"--server", "127.0.0.1:27015", "--spawn-server"}, "give one"},
        {{"--matches", "0"}, "--matches"},
        {{"--fault", "meteor"}, "--fault"},
        {{"--matches", "3", "--rooms", "2", "--seed", "9"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"crewfall-sim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SimOptions options;
        std::string message;
        auto code = ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, message);
        // An accepted command line gives no exit code at all; a refused one gives 2.
        if (*c.message == 0) {
            EXPECT_FALSE(code.has_value()) << message;
            continue;
        }
        ASSERT_TRUE(code.has_value()) << c.message;
        EXPECT_EQ(*code, 2);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Somebody must be there to take the host's place.
    SimOptions options;
    std::string message;
    const char* argv[] = {"crewfall-sim", "--fault", "host-quits"};
    // No client count is on this command line, so the parser itself must provide at least one.
    ParseSimOptions(3, argv, options, message);
    EXPECT_EQ(options.fault, Fault::HostQuits);
    EXPECT_GE(options.clients, 1);
}

}  // namespace
}  // namespace crewfall::sim
