// The local providers on their own: the house adverts' loading, playing, skip and errors, and the
// events file when the data folder cannot take it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/World.h"
#include "engine/services/HouseAds.h"
#include "engine/services/JsonLinesAnalytics.h"
#include "engine/ui/Controls.h"

namespace {

// Turns each callback into one line of text, so a test can compare the order and the contents of
// the events in a single list.
struct Recorder final : engine::IAdsListener {
    void OnAdReady(const std::string& p) override { lines.push_back("ready " + p); }
    void OnAdError(const std::string& m) override { lines.push_back("error " + m); }
    void OnAdStarted(const std::string& p) override { lines.push_back("started " + p); }
    void OnAdFinished(const std::string& p, engine::AdResult r) override {
        lines.push_back("finished " + p + " " + engine::AdResultName(r));
    }
    std::vector<std::string> lines;
};

// Members are built in the order they are declared: world, scope, recorder, ads. The recorder
// comes before the service that reports to it, and so also outlives it.
struct House {
    // The options are filled in by a lambda because the log level has to be set before the world
    // is constructed.
    House() : world([] {
        engine::WorldOptions o;
        o.logLevel = engine::LogLevel::Off;
        return o;
    }()), scope(world), ads(world) {
        ads.SetListener(&recorder);
    }
    // Advances in steps of 0.05 seconds. Rounding in the running sum may add a step, so the tests
    // leave some slack around the times they check.
    void Run(float seconds) {
        for (float t = 0.f; t < seconds; t += 0.05f) world.Frame(0.05f);
    }
    engine::World world;
    engine::World::Scope scope;
    Recorder recorder;
    engine::HouseAdsService ads;
};

TEST(HouseAdsTest, PlacementsLoadPlayAndLoadAgain) {
    House h;
    h.ads.Show("video");
    // Show reports a failure through the listener, here even before Initialize.
    EXPECT_EQ(h.recorder.lines, std::vector<std::string>{"error The house adverts were not initialised"});
    h.recorder.lines.clear();
    h.ads.Initialize("0000000", false);
    EXPECT_FALSE(h.ads.IsReady());
    h.Run(0.6f);
    EXPECT_EQ(h.recorder.lines, (std::vector<std::string>{"ready rewardedVideo", "ready video"}));
    EXPECT_TRUE(h.ads.IsReady("rewardedVideo"));

    h.ads.Show("rewardedVideo");
    ASSERT_NE(h.ads.Panel(), nullptr);
    EXPECT_TRUE(h.ads.Panel()->ActiveSelf());
    EXPECT_FALSE(h.ads.CanSkip()) << "the rewarded advert has no skip control";
    EXPECT_FALSE(h.ads.IsReady()) << "nothing else is shown over a playing advert";
    // A paused game still plays its advert: the countdown runs on unscaled time.
    h.world.Time().SetTimeScale(0.f);
    h.Run(3.f);
    // The advert lasts six seconds, so half is left. The tolerance of 0.06 allows for one step of
    // 0.05.
    EXPECT_NEAR(h.ads.SecondsLeft(), 3.f, 0.06f);
    h.Run(3.1f);
    EXPECT_FALSE(h.ads.Showing());
    EXPECT_FALSE(h.ads.Panel()->ActiveSelf());
    // The time scale is still 0, so the reload that ends in the last "ready" line runs on unscaled
    // time as well.
    h.Run(0.6f);
    EXPECT_EQ(h.recorder.lines, (std::vector<std::string>{"ready rewardedVideo", "ready video", "started rewardedVideo",
                                                          "finished rewardedVideo finished", "ready rewardedVideo"}));
}

TEST(HouseAdsTest, TheSkippableAdvertCanBeSkippedAfterAWhile) {
    House h;
    h.ads.Initialize("0000000", true);
    h.Run(0.6f);
    h.ads.Show("video");
    auto* skip = h.ads.Panel()->GetTransform().Find("Backdrop/Skip");
    ASSERT_NE(skip, nullptr);
    auto* button = skip->GetGameObject().GetComponent<engine::Button>();
    EXPECT_TRUE(skip->GetGameObject().ActiveSelf());
    // The skip control is visible from the start but refuses the click, which the result of Click
    // tells.
    EXPECT_FALSE(button->Click()) << "not yet";
    EXPECT_TRUE(h.ads.Showing());
    h.Run(2.1f);
    EXPECT_TRUE(button->Click());
    EXPECT_FALSE(h.ads.Showing());
    EXPECT_EQ(h.recorder.lines.back(), "finished video skipped");
}

// Walks through three refusals in order: a placement still loading, an unknown one, and one asked
// for during another advert. The last message names the advert that is playing, not the one
// requested.
TEST(HouseAdsTest, ShowingWhatCannotBeShownIsAnError) {
    House h;
    h.ads.Initialize("0000000", false);
    h.ads.Show("video");  // still loading
    h.Run(0.6f);
    h.ads.Show("banner");
    h.ads.Show("video");
    h.ads.Show("rewardedVideo");  // over the playing one
    EXPECT_EQ(h.recorder.lines,
              (std::vector<std::string>{"error The advert 'video' is not ready", "ready rewardedVideo", "ready video",
                                        "error There is no house advert placement 'banner'", "started video",
                                        "error The advert 'video' is still playing"}));
}

TEST(JsonLinesAnalyticsTest, AFileThatCannotBeWrittenIsReportedOnceAndLaterEventsStillGoIn) {
    engine::WorldOptions o;
    o.logLevel = engine::LogLevel::Warning;
    engine::World world(o);
    std::vector<std::string> warnings;
    world.Logger().OnLine.Add([&](engine::LogLevel, const std::string& line) { warnings.push_back(line); });
    const auto dir = std::filesystem::temp_directory_path() / ("crewfall-analytics-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    std::filesystem::remove_all(dir);
    const auto path = dir / "analytics.jsonl";
    // Opening a folder for writing fails even for root, which missing permissions would not
    // ensure.
    std::filesystem::create_directories(path);  // a folder where the file should be
    engine::JsonLinesAnalytics events(path.string(), world.Logger());
    EXPECT_FALSE(events.CustomEvent("Start Level", {{"Level", 1}}));
    EXPECT_FALSE(events.CustomEvent("Game Over", {{"Level", 1}}));
    EXPECT_EQ(warnings.size(), 1u);
    // With the folder gone, the same object can write: an earlier failure does not switch it off.
    std::filesystem::remove_all(path);
    EXPECT_TRUE(events.CustomEvent("Win", {{"Level", 1}}));
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // Win is on the first line, so the two failed events were dropped and not kept for later.
    EXPECT_NE(line.find("\"event\":\"Win\""), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
