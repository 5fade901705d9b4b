// The app's presentation kit on a headless world: input, UI, sound that never opens a sound card,
// the on-screen controls; E and F12 switch the map and the full screen.
#include <gtest/gtest.h>

#include "apps/crewfall/PresentationKit.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace crewfall {
namespace {

using namespace engine;

TEST(PresentationKit, HeadlessKitTogglesTheMapAndTheFullScreen) {
    WorldOptions wo;
    wo.name = "kit";
    wo.logLevel = LogLevel::Off;
    World world(wo);
    RendererOptions ro;
    ro.headless = true;
    InstallRenderer(world, ro);
    PresentationKit kit = InstallPresentationKit(world);
    ASSERT_NE(kit.ui, nullptr);
    ASSERT_NE(kit.map, nullptr);
    ASSERT_NE(kit.rig, nullptr);
    EXPECT_NE(kit.audio->Output(), AudioOutput::Device);  // headless runs never open a sound card

    Input& in = Input::Of(world);
    in.TapKey(KeyCode::E);
    world.Frame(1.f / 30.f);
    EXPECT_TRUE(kit.map->IsFullScreen());
    in.TapKey(KeyCode::E);
    world.Frame(1.f / 30.f);
    EXPECT_FALSE(kit.map->IsFullScreen());
    in.TapKey(KeyCode::F12);
    world.Frame(1.f / 30.f);
    EXPECT_TRUE(world.fullScreen);
    EXPECT_GT(kit.ui->WidgetsDrawn(), 0);  // the on-screen controls
}

}  // namespace
}  // namespace crewfall
