// The app's presentation kit on a headless world: the demo mover walks, E and F12 switch the map
// and the full screen.
#include <gtest/gtest.h>

#include "apps/crewfall/PresentationKit.h"
#include "engine/audio/AudioSource.h"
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

TEST(PresentationKit, HeadlessDemoKitMovesTheCharacterAndTogglesTheMap) {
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

    GameObject* hero = world.CreateObject("Hero");
    hero->AddComponent<TouchKitMover>();
    auto* steps = hero->AddComponent<AudioSource>();
    MapItem* icon = AddMapIcon(*hero, Color{1.f, 0.2f, 0.2f, 1.f});
    kit.map->SetTarget(&hero->GetTransform());
    Input& in = Input::Of(world);
    in.InjectKey(KeyCode::W, true);
    for (int i = 0; i < 30; ++i)
        world.Frame(1.f / 30.f);
    in.InjectKey(KeyCode::W, false);
    world.Frame(1.f / 30.f);
    EXPECT_NEAR(hero->GetTransform().Position().z, 3.5f, 0.2f);  // a second at full speed, forward
    EXPECT_GT(steps->OneShotCount(), 1);
    ASSERT_NE(icon->IconItem(), nullptr);

    in.TapKey(KeyCode::E);
    world.Frame(1.f / 30.f);
    EXPECT_TRUE(kit.map->IsFullScreen());
    in.TapKey(KeyCode::E);
    world.Frame(1.f / 30.f);
    EXPECT_FALSE(kit.map->IsFullScreen());
    in.TapKey(KeyCode::F12);
    world.Frame(1.f / 30.f);
    EXPECT_TRUE(world.fullScreen);
    EXPECT_GT(kit.ui->WidgetsDrawn(), 8);
}

}  // namespace
}  // namespace crewfall
