// The settings' accessibility section as a player uses it: a key row waits for the next key, a
// refused key leaves the old one with the reason on screen, Escape keeps it, an accepted key is
// stored; the text size choice reaches the UI and is kept, and a stored size that is none of
// the choices falls back to the nearest one, or to 100 % when it is nonsense.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestWorldOptions.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UiSystem.h"
#include "game/player/KeyBindings.h"
#include "game/ui/AccessibilitySettings.h"

namespace {

using engine::KeyCode;
using game::KeyBindings;
using game::PlayerAction;
using game::ui::AccessibilitySettings;

struct Section : ::testing::Test {
    static engine::WorldOptions Options() { return crewfall::test::TestWorldOptions("crewfall-access-test"); }
    void SetUp() override { std::filesystem::remove_all(std::filesystem::temp_directory_path() / "crewfall-access-test"); }
    engine::World world{Options()};
    engine::World::Scope scope{world};
    engine::UiSystem* ui = nullptr;
    AccessibilitySettings* section = nullptr;
    void Build() {
        engine::InstallInput(world);
        ui = &engine::InstallUi(world);
        section = world.CreateObject("Settings")->AddComponent<AccessibilitySettings>();
        section->Show(true);
        world.Frame(1.f / 60.f);
    }
    void Tap(KeyCode key) {
        engine::Input::Of(world).TapKey(key);
        world.Frame(1.f / 60.f);
    }
};

TEST_F(Section, AKeyRowTakesTheNextKeyRefusesWithTheReasonAndKeepsEscapeForCancelling) {
    Build();
    section->BeginRebind(PlayerAction::Kill);
    EXPECT_TRUE(section->Rebinding());
    Tap(KeyCode::W);
    EXPECT_FALSE(section->Rebinding());
    EXPECT_NE(section->Message().find("W refused: W moves the character"), std::string::npos) << section->Message();
    EXPECT_EQ(KeyBindings::Of(world).Key(PlayerAction::Kill), KeyCode::Space);
    // The refusal goes with the section: opened again, it starts without it.
    section->Show(false);
    section->Show(true);
    EXPECT_EQ(section->Message(), "");

    section->BeginRebind(PlayerAction::Kill);
    Tap(KeyCode::Escape);
    EXPECT_FALSE(section->Rebinding());
    EXPECT_EQ(KeyBindings::Of(world).Key(PlayerAction::Kill), KeyCode::Space);
    EXPECT_FALSE(world.Prefs().HasKey("KeyBinding_Kill"));

    section->BeginRebind(PlayerAction::Kill);
    world.Frame(1.f / 60.f);  // no key yet: still waiting
    EXPECT_TRUE(section->Rebinding());
    Tap(KeyCode::K);
    EXPECT_EQ(KeyBindings::Of(world).Key(PlayerAction::Kill), KeyCode::K);
    EXPECT_EQ(world.Prefs().GetString("KeyBinding_Kill"), "K");
    section->ResetKeys();
    EXPECT_EQ(KeyBindings::Of(world).Key(PlayerAction::Kill), KeyCode::Space);
}

TEST_F(Section, TheTextSizeReachesTheUiAndIsKept) {
    struct Case {
        float stored;
        float applied;
    } cases[] = {{1.5f, 1.5f}, {1.3f, 1.25f}, {9.f, 1.75f}, {-2.f, 1.f}, {0.f, 1.f}};
    engine::InstallInput(world);
    ui = &engine::InstallUi(world);
    for (const Case& c : cases) {
        world.Prefs().SetFloat(AccessibilitySettings::TEXT_SCALE_PATH, c.stored);
        AccessibilitySettings::ApplyStored(world);
        EXPECT_FLOAT_EQ(ui->TextScale(), c.applied) << c.stored;
    }
    Build();
    section->SetTextScale(2);
    EXPECT_FLOAT_EQ(ui->TextScale(), 1.5f);
    EXPECT_FLOAT_EQ(world.Prefs().GetFloat(AccessibilitySettings::TEXT_SCALE_PATH), 1.5f);
    section->SetTextScale(7);  // no such choice: nothing changes
    EXPECT_FLOAT_EQ(ui->TextScale(), 1.5f);
}

}  // namespace
