#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "XvfbDisplay.h"
#include "apps/crewfall/CrewfallApp.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

using namespace crewfall;

namespace {

std::filesystem::path TempDir(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("crewfall-app-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::optional<int> Parse(std::vector<const char*> args, AppOptions& out, std::string& message) {
    args.insert(args.begin(), "crewfall");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out, message);
}

TEST(AppOptionsTest, CommandLineFlags) {
    AppOptions o;
    std::string msg;
    EXPECT_FALSE(
        Parse({"--headless", "--scene",  "Lobby",          "--frames", "30",           "--screenshot",
               "a.png",      "--server", "127.0.0.1:7000", "--region", "eu",           "--auto",
               "--campaign", "3",        "--data-dir",     "/tmp/d",   "--config-dir", "/tmp/c",
               "--seed",     "42",       "--log-level",    "warning"},
              o, msg));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Lobby");
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.server, "127.0.0.1:7000");
    EXPECT_EQ(o.region, "eu");
    EXPECT_TRUE(o.automatic);
    EXPECT_EQ(o.campaignLevel, 3);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.configDir, "/tmp/c");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.logLevel, "warning");

    struct Bad {
        std::vector<const char*> args;
    } bad[] = {
        {{"--frames", "10", "--seconds", "2"}},  // one budget at a time
        {{"--frames", "-3"}},
        {{"--log-level", "verbose"}},
        {{"--server", "localhost"}},
        {{"--server", "host:99999"}},
        {{"--server", ":7000"}},
        {{"--campaign", "0"}},
        {{"--no-such-flag"}},
    };
    for (auto& b : bad) {
        AppOptions fresh;
        auto code = Parse(b.args, fresh, msg);
        ASSERT_TRUE(code.has_value()) << b.args[0];
        EXPECT_EQ(*code, 2) << b.args[0];
        EXPECT_FALSE(msg.empty());
    }
    AppOptions help;
    auto code = Parse({"--help"}, help, msg);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_NE(msg.find("--headless"), std::string::npos);
}

AppOptions HeadlessOptions(const std::string& name) {
    auto dir = TempDir(name);
    AppOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    return o;
}

TEST(CrewfallAppTest, HeadlessRunsTheStationForItsBudgetWithFlagsNotYetAvailable) {
    AppOptions o = HeadlessOptions("headless");
    o.seconds = 0.5;
    o.server = "127.0.0.1:7000";
    o.campaignLevel = 2;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    EXPECT_TRUE(app.Renderer()->IsHeadless());
    EXPECT_NE(app.GetWorld().Scenes().GetSceneByName("Station"), nullptr);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.LastRun().frames, 30);
    EXPECT_GT(app.Renderer()->FramesDrawn(), 0) << "the null backend still takes the render turn";
    bool drewCrew = false;
    for (auto& s : app.Renderer()->LastFrameStats())
        for (auto* r : s.drawn)
            drewCrew |= r->GetGameObject().Name() == "Body";
    EXPECT_TRUE(drewCrew) << "the demo crew is in view of the main camera";
}

TEST(CrewfallAppTest, UnknownSceneFailsTheBootWithAnError) {
    AppOptions o = HeadlessOptions("noscene");
    o.scene = "NoSuchScene";
    o.frames = 1;
    CrewfallApp app(o);
    EXPECT_FALSE(app.Boot());
}

TEST(CrewfallAppTest, StopFlagEndsAnUnboundedHeadlessRun) {
    AppOptions o = HeadlessOptions("stop");
    o.demoCrew = 0;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    std::atomic<bool> stop{false};
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        if (w.Time().FrameCount() >= 5) stop = true;
    });
    EXPECT_EQ(app.Run(&stop), 0);
    EXPECT_EQ(app.LastRun().frames, 5);
}

void ExpectRichPicture(const std::string& path, int width, int height) {
    int w = 0, h = 0, comp = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 3);
    ASSERT_NE(px, nullptr) << path;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    std::set<int> colours;
    for (int i = 0; i < w * h; i += 7) {
        int r = px[i * 3] >> 3, g = px[i * 3 + 1] >> 3, b = px[i * 3 + 2] >> 3;
        colours.insert((r << 10) | (g << 5) | b);
    }
    stbi_image_free(px);
    EXPECT_GE(colours.size(), 64u) << path << ": a blank or flat picture has only a handful of colours";
}

// Boots the real game in a window (Xvfb and Mesa's software renderer) and checks that the picture
// of the station shows a scene, not a blank screen.
TEST(CrewfallAppTest, WindowedStationScreenshotIsNotBlank) {
    apptest::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "no X display and no Xvfb";
    auto dir = TempDir("window");
    AppOptions o;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    o.width = 640;
    o.height = 360;
    o.frames = 20;
    o.vsync = false;
    o.screenshot = (dir / "station.png").string();
    o.screenshotMultiplier = 2;
    CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    if (app.Renderer()->IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    ASSERT_EQ(app.Run(), 0);

    ExpectRichPicture(o.screenshot, 1280, 720);

    // The picture as shown on screen (what the debug window saves), taken as the next frame is drawn.
    std::string shown = (dir / "shown.png").string();
    engine::World::Scope scope(app.GetWorld());
    app.Renderer()->RequestScreenshot(shown, 1);
    app.GetWorld().Frame(1.f / 60.f);
    ExpectRichPicture(shown, 640, 360);
}

}  // namespace
