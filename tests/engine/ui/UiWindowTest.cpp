// The UI drawn for real: a window under Xvfb (Mesa's software GL), the demo's widget panel and the
// touch rig over the scene, read back from a screenshot. Skipped without Xvfb or a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControls.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "tests/engine/ui/SampleWidgetPanel.h"
#include "engine/ui/UiSystem.h"
#include "tests/apps/crewfall/XvfbDisplay.h"

// Mesa and D-Bus keep a few allocations until the process ends; they are not ours to free.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

namespace engine {
namespace {

TEST(UiWindow, TheWidgetPanelAndTouchRigAppearOnScreenAndTakeClicks) {
    apptest::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "no X display and no Xvfb";
    WorldOptions wo;
    wo.name = "ui-window";
    wo.logLevel = LogLevel::Off;
    World world(wo);
    RendererOptions ro;
    ro.headless = false;
    ro.width = 960;
    ro.height = 540;
    ro.vsync = false;
    RenderSystem& rs = InstallRenderer(world, ro);
    if (rs.IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 window";
    InstallInput(world, &rs.GetWindow());
    UiSystem& ui = InstallUi(world);
    BuildSampleWidgetPanel(world);
    CreateDefaultTouchRig(world);
    for (int i = 0; i < 3; ++i)
        world.Frame(1.f / 60.f);
    ASSERT_FALSE(ui.IsHeadless());

    // A click injected as the SDL feed would deliver it reaches the button through the GL path.
    Button* count = world.Find("Sample Widgets Canvas/Sample Widgets/Count Button")->GetComponent<Button>();
    Canvas* canvas = world.Find("Sample Widgets Canvas")->GetComponent<Canvas>();
    Vector2 at = count->GetGameObject().GetComponent<RectTransform>()->Rect().Center() * canvas->Scale();
    int clicks = 0;
    count->onClick.AddListener([&] { ++clicks; });
    Input& in = Input::Of(world);
    in.InjectPointerPosition(at);
    world.Frame(1.f / 60.f);
    in.InjectPointerButton(0, true);
    world.Frame(1.f / 60.f);
    in.InjectPointerButton(0, false);
    world.Frame(1.f / 60.f);
    EXPECT_EQ(clicks, 1);

    std::string path = (std::filesystem::temp_directory_path() / "crewfall_ui_window.png").string();
    rs.RequestScreenshot(path);
    world.Frame(1.f / 60.f);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    // The buttons' warm accent, drawn by the UI only (the station has no such orange).
    int accent = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = px + i * 4;
        if (p[0] > 230 && p[1] > 150 && p[1] < 200 && p[2] < 90) ++accent;
    }
    stbi_image_free(px);
    if (!std::getenv("CREWFALL_KEEP_UI_SHOT")) std::filesystem::remove(path);
    EXPECT_GT(accent, 2000);
    EXPECT_GT(ui.WidgetsDrawn(), 8);
}

}  // namespace
}  // namespace engine
