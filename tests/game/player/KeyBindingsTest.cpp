// The keys behind a person's presses: a rebound key is stored, comes back with the next start and
// drives the command while the old key no longer does; stored texts that cannot be a binding are
// refused by name with the default kept; the gamepad's buttons and sticks reach the command
// unless a menu holds the pad.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestWorldOptions.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/player/KeyBindings.h"
#include "game/player/PlayerCommandSources.h"

namespace {

using engine::GamepadButton;
using engine::KeyCode;
using game::KeyBindings;
using game::PlayerAction;

struct Bindings : ::testing::Test {
    std::string folder = "crewfall-bindings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::remove_all(std::filesystem::temp_directory_path() / folder); }
    void TearDown() override { std::filesystem::remove_all(std::filesystem::temp_directory_path() / folder); }
    engine::WorldOptions Options() const { return crewfall::test::TestWorldOptions(folder); }
};

TEST_F(Bindings, ARebindIsStoredComesBackAtTheNextStartAndDrivesTheCommand) {
    {
        engine::World world(Options());
        std::string error;
        ASSERT_TRUE(KeyBindings::Of(world).Rebind(PlayerAction::Kill, KeyCode::K, world.Prefs(), error)) << error;
        // Hide leaves F, then Use takes G: the pair may split.
        ASSERT_TRUE(KeyBindings::Of(world).Rebind(PlayerAction::Use, KeyCode::G, world.Prefs(), error)) << error;
        EXPECT_EQ(world.Prefs().GetString("KeyBinding_Kill"), "K");
        ASSERT_TRUE(world.Prefs().Save());
    }
    engine::World world(Options());
    engine::World::Scope scope(world);
    engine::InstallInput(world);
    const KeyBindings& loaded = KeyBindings::Of(world);
    EXPECT_EQ(loaded.Key(PlayerAction::Kill), KeyCode::K);
    EXPECT_EQ(loaded.Key(PlayerAction::Use), KeyCode::G);
    EXPECT_EQ(loaded.Key(PlayerAction::Invisibility), KeyCode::Space);  // never rebound
    EXPECT_EQ(loaded.Key(PlayerAction::Hide), KeyCode::F);

    game::HumanCommandSource person(world, game::CommandKeys{});
    engine::Input& input = engine::Input::Of(world);
    input.TapKey(KeyCode::K);
    world.Frame(1.f / 60.f);
    game::PlayerCommand c = person.NextCommand();
    EXPECT_TRUE(c.kill);
    EXPECT_FALSE(c.invisibility);
    input.TapKey(KeyCode::Space);
    world.Frame(1.f / 60.f);
    c = person.NextCommand();
    EXPECT_FALSE(c.kill);  // the old key let go of the kill
    EXPECT_TRUE(c.invisibility);
    input.TapKey(KeyCode::F);
    world.Frame(1.f / 60.f);
    c = person.NextCommand();
    EXPECT_TRUE(c.hide);
    EXPECT_FALSE(c.use);
}

TEST_F(Bindings, StoredTextsThatCannotBeABindingAreRefusedByNameAndTheDefaultStays) {
    struct Case {
        const char* stored;  // KeyBinding_Kill's text; null stores a number
        const char* reason;
    } cases[] = {
        {"Banana", "names no key"},
        {"", "names no key"},
        {"W", "W moves the character"},
        {"F", "F is already the key of Hide"},
        {"Escape", "Escape is already the key of Pause"},
        {nullptr, "names no key"},
    };
    for (const Case& c : cases) {
        engine::World world(Options());
        if (c.stored)
            world.Prefs().SetString("KeyBinding_Kill", c.stored);
        else
            world.Prefs().SetInt("KeyBinding_Kill", 7);
        std::vector<std::string> warnings;
        world.Logger().OnLine.Add([&](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Warning) warnings.push_back(line);
        });
        const KeyBindings& b = KeyBindings::Of(world);
        SCOPED_TRACE(c.stored ? c.stored : "(a number)");
        EXPECT_EQ(b.Key(PlayerAction::Kill), KeyCode::Space);
        EXPECT_FALSE(b.Rebound(PlayerAction::Kill));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("KeyBinding_Kill"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("Kill keeps Space"), std::string::npos) << warnings[0];
        // The other actions are untouched by one bad entry.
        EXPECT_EQ(b.Key(PlayerAction::Hide), KeyCode::F);
    }
}

TEST_F(Bindings, ClashesAreJudgedAgainstWhatWasStoredNotTheOldDefaults) {
    engine::World world(Options());
    world.Prefs().SetString("KeyBinding_Kill", "F");  // fine: Hide and Use moved off F
    world.Prefs().SetString("KeyBinding_Hide", "G");
    world.Prefs().SetString("KeyBinding_Use", "G");
    const KeyBindings& b = KeyBindings::Of(world);
    EXPECT_EQ(b.Key(PlayerAction::Kill), KeyCode::F);
    EXPECT_EQ(b.Key(PlayerAction::Hide), KeyCode::G);

    std::string error;
    EXPECT_FALSE(KeyBindings::Of(world).Rebind(PlayerAction::Escape, KeyCode::G, world.Prefs(), error));
    EXPECT_EQ(error, "G is already the key of Hide");
    EXPECT_EQ(world.Prefs().GetString("KeyBinding_Pause", "unset"), "unset");  // nothing stored
    KeyBindings::Of(world).Reset(world.Prefs());
    EXPECT_EQ(b.Key(PlayerAction::Kill), KeyCode::Space);
    EXPECT_FALSE(world.Prefs().HasKey("KeyBinding_Kill"));
}

TEST_F(Bindings, ThePadPlaysUnlessAMenuHoldsItButItsStartButtonAlwaysPauses) {
    engine::World world(Options());
    engine::World::Scope scope(world);
    engine::InstallInput(world);
    engine::Input& input = engine::Input::Of(world);
    game::HumanCommandSource person(world, game::CommandKeys{});
    input.InjectGamepadConnected(true);
    input.InjectGamepadAxis(engine::GamepadAxis::LeftY, -1.f);  // pushed up: forward
    input.InjectGamepadButton(GamepadButton::South, true);
    world.Frame(1.f / 60.f);
    game::PlayerCommand c = person.NextCommand();
    EXPECT_TRUE(c.kill && c.invisibility);
    EXPECT_NEAR(c.move.y, 1.f, 1e-4f);

    input.InjectGamepadButton(GamepadButton::South, false);
    input.InjectGamepadAxis(engine::GamepadAxis::LeftY, 0.1f);  // inside the dead zone
    input.InjectGamepadButton(GamepadButton::West, true);
    world.Frame(1.f / 60.f);
    c = person.NextCommand();
    EXPECT_TRUE(c.hide && c.use);
    EXPECT_FALSE(c.kill);
    EXPECT_EQ(c.move.y, 0.f);

    input.InjectGamepadButton(GamepadButton::West, false);
    input.InjectGamepadAxis(engine::GamepadAxis::LeftY, -1.f);
    world.Frame(1.f / 60.f);
    input.gamepadCaptured = true;  // as the UI sets it while the pad walks a menu
    input.InjectGamepadButton(GamepadButton::South, true);
    input.InjectGamepadButton(GamepadButton::Start, true);
    world.Frame(1.f / 60.f);
    c = person.NextCommand();
    EXPECT_FALSE(c.kill);
    EXPECT_EQ(c.move, engine::Vector2{0.f});
    EXPECT_TRUE(c.escape);
}

}  // namespace
