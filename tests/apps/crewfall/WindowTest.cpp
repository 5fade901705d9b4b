#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "XvfbDisplay.h"
#include "apps/crewfall/CrewfallApp.h"
#include "engine/render/RenderSystem.h"

// The GL driver (Mesa) and SDL's D-Bus helper keep allocations to process exit that are not ours;
// this executable holds only the windowed test, so leak checks stay on everywhere else.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

using namespace crewfall;

namespace {

std::filesystem::path TempDir(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("crewfall-app-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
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
    o.scene = "Station";  // the game opens on its menu; this is about the station
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    o.width = 640;
    o.height = 360;
    o.frames = 20;
    o.scene = "Station";  // straight into the station, not through the start-up loader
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
