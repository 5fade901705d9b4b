/*
 * Drives the menu screens in a real world without a player: a test makes a screen's component,
 * runs frames, clicks its controls or calls its methods, then reads back texts, visibility,
 * preferences and callbacks. Screens supplies that world with input, UI and the game's screen
 * types installed. The layout test goes further and measures what is on a canvas, through Shown
 * and Within, at several screen and text sizes. Preferences that a screen should pick up are
 * written before the screen is made.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"
#include "engine/ui/UiSystem.h"
#include "engine/render/RenderQuality.h"
#include "engine/ui/Graphics.h"
#include "game/ui/AccessibilitySettings.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/MenuWindows.h"
#include "game/ui/MultiplayerMenu.h"
#include "game/ui/SettingsMenu.h"
#include "game/ui/UiRegistration.h"

namespace game::ui {
namespace {

// One world per test, built by a lambda in the initializer because the world takes its options at
// construction. Objects made through it belong to the world, so the pointers a test holds are good
// only while this lives.
struct Screens {
    explicit Screens(int width = 1280, int height = 720) : world([] {
        engine::WorldOptions o;
        o.name = "menus";
        o.logLevel = engine::LogLevel::Off;
        // The process id in the folder name keeps test programs that run side by side out of each
        // other's preferences. Worlds within one process get the same path.
        o.configDir = ::testing::TempDir() + "/menus-prefs-" + std::to_string(::getpid());
        return o;
    }()) {
        engine::InstallInput(world);
        engine::UiOptions ui;
        ui.width = width;
        ui.height = height;
        engine::InstallUi(world, ui);
        RegisterUiScreens(world);
    }
    template <class T>
    T* Make(const char* name) {
        return world.CreateObject(name)->AddComponent<T>();
    }
    // A fixed step of a sixtieth of a second, so results do not depend on how fast the test runs.
    void Frame() { world.Frame(1.f / 60.f); }
    engine::World world;
};

TEST(MessageBox, CallbacksRunOnceAndCancelShowsOnlyWithOne) {
    Screens s;
    auto* box = s.Make<MessagesManager>("Box");
    s.Frame();
    EXPECT_FALSE(box->Showing());

    int accepted = 0, cancelled = 0;
    box->ShowMessage("No room with that name", [&] { ++accepted; }, [&] { ++cancelled; });
    EXPECT_TRUE(box->Showing());
    EXPECT_TRUE(box->_cancelButton->GetGameObject().ActiveSelf());
    EXPECT_EQ(box->Message(), "No room with that name");
    box->_cancelButton->Click();
    // Cancelling both runs its callback and closes the box; the accept callback given with the
    // same message is dropped with it.
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(box->Showing());

    // Without callbacks: no cancel button, OK closes it, nothing left over from before.
    box->ShowMessage("Disconnected");
    EXPECT_FALSE(box->_cancelButton->GetGameObject().ActiveSelf());
    box->_okButton->Click();
    EXPECT_FALSE(box->Showing());
    // Still zero: the OK click belonged to the message without callbacks, so the one from the
    // cancelled message must not have run.
    EXPECT_EQ(accepted, 0);

    // A new message replaces a shown one and its callbacks.
    box->ShowMessage("first", [&] { accepted += 10; });
    box->ShowMessage("second", [&] { ++accepted; });
    // The two callbacks add different amounts to tell them apart: a surviving first one would
    // leave 10 or 11 here, and only the second alone leaves 1.
    box->Accept();
    EXPECT_EQ(accepted, 1);
}

TEST(MessageBox, ALaterCopyLeavesAndForwardsToTheFirst) {
    Screens s;
    auto* first = s.Make<MessagesManager>("Box");
    auto* second = s.Make<MessagesManager>("Box again");
    // A Ref is kept because it turns false once its component is gone, while the raw pointer would
    // dangle after the frame.
    engine::Ref<MessagesManager> copy(second);
    // Asked in the frame it leaves in (a new scene's screen reaching for its own box).
    second->ShowMessage("hello");
    s.Frame();
    EXPECT_EQ(MessagesManager::Instance(s.world), first);
    EXPECT_TRUE(first->Showing());
    EXPECT_FALSE(copy) << "the later copy is gone";
}

TEST(SettingsMenu, SensitivityMultiplierIsOneUntilTheBarMovesAndIsStored) {
    Screens s;
    auto* menu = s.Make<SettingsMenu>("Settings");
    s.Frame();
    EXPECT_FLOAT_EQ(SettingsMenu::Instance(s.world)->LookSensitivityMultiplier(), 1.f);
    int changed = 0;
    menu->OnSettingsChanged.Add([&] { ++changed; });
    // The bar's position and the multiplier are different numbers: 0.75 on the bar reads as 1.5,
    // while the preference stores the bar's own 0.75.
    menu->LookSensitivity->SetValue(0.75f);
    EXPECT_FLOAT_EQ(menu->LookSensitivityMultiplier(), 1.5f);
    EXPECT_FLOAT_EQ(s.world.Prefs().GetFloat(SettingsMenu::SENSITIVITY_PATH, 0.f), 0.75f);
    EXPECT_EQ(changed, 1);
    // No display settings manager in this world: both drop-downs stay empty.
    EXPECT_TRUE(menu->_resolution->Options().empty());
    EXPECT_TRUE(menu->_fps->Options().empty());
}

// The picture's two switches show what the preferences hold and keep what the player picks, for
// the renderer to read.
TEST(SettingsMenu, TheShadowAndEffectsSwitchesShowAndKeepTheStoredChoice) {
    Screens s;
    engine::Preferences& prefs = s.world.Prefs();
    // Stored before the menu exists, so the menu has to read them itself. The two values are
    // chosen to differ: Blob shows as the shadow switch off, and effects show as on.
    engine::RenderQuality::SetShadows(prefs, engine::ShadowQuality::Blob);
    engine::RenderQuality::SetEffects(prefs, true);
    auto* menu = s.Make<SettingsMenu>("Settings");
    menu->Show(true);
    s.Frame();
    EXPECT_FALSE(menu->_shadows->IsOn());
    EXPECT_TRUE(menu->_effects->IsOn());
    int changed = 0;
    menu->OnSettingsChanged.Add([&] { ++changed; });
    // Each click flips its switch, one upward and one downward: shadows go from Blob to Map,
    // effects from true to false. Each flip raises the change event once, hence two.
    EXPECT_TRUE(menu->_shadows->Click());
    EXPECT_TRUE(menu->_effects->Click());
    EXPECT_EQ(engine::RenderQuality::Shadows(prefs), engine::ShadowQuality::Map);
    EXPECT_FALSE(engine::RenderQuality::Effects(prefs));
    EXPECT_EQ(changed, 2);
}

// What a screen shows: its non-empty texts and its controls, in canvas units.
struct Shown {
    std::string name;
    engine::UiRect rect;
    const engine::GameObject* object;
};

// Walks up the parents from inner, starting at inner itself, so an object also counts as within
// itself.
bool Within(const engine::GameObject& inner, const engine::GameObject& outer) {
    for (const engine::Transform* t = &inner.GetTransform(); t; t = t->Parent())
        if (&t->GetGameObject() == &outer) return true;
    return false;
}

// Every text of the canvas inside its box, and no text or control over another (a control's own
// label aside).
void ExpectEveryTextFits(engine::World& world, const std::string& canvasName, const std::string& what) {
    const auto* ui = world.Registry().Get<engine::UiSystem>();
    std::vector<Shown> shown;
    for (engine::Canvas* canvas : world.FindObjectsOfType<engine::Canvas>()) {
        if (canvas->GetGameObject().Name() != canvasName) continue;
        for (engine::Text* text : world.FindObjectsOfType<engine::Text>()) {
            if (text->GetText().empty() || !Within(text->GetGameObject(), canvas->GetGameObject())) continue;
            const engine::UiRect r = engine::RectOf(text->GetGameObject());
            // Measured against the size of the text's own box and at the canvas's scale, since
            // both the screen size and the stored text size can change the room a text needs. The
            // comparison below leaves one unit of slack for rounding.
            const engine::Vector2 need = ui->TextExtent(*text, r.Size(), canvas->Scale());
            EXPECT_LE(need.x, r.Size().x + 1.f) << what << ": \"" << text->GetText() << "\" is too wide";
            EXPECT_LE(need.y, r.Size().y + 1.f) << what << ": \"" << text->GetText() << "\" is too tall";
            shown.push_back({text->GetText(), r, &text->GetGameObject()});
        }
        // Controls join the same list as the texts, under their object names, so the loop below
        // compares text with text, text with control and control with control.
        for (engine::Selectable* control : world.FindObjectsOfType<engine::Selectable>())
            if (Within(control->GetGameObject(), canvas->GetGameObject()))
                shown.push_back({control->GetGameObject().Name(), engine::RectOf(control->GetGameObject()),
                                 &control->GetGameObject()});
    }
    // Without this, a misspelled canvas name or a screen that shows nothing would pass with
    // nothing checked. A failure here leaves only this helper; the calling test goes on.
    ASSERT_FALSE(shown.empty()) << what;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Shown &a = shown[i], &b = shown[j];
            // Skips pairs where one holds the other, such as a button and its label, which overlap
            // by design.
            if (Within(*a.object, *b.object) || Within(*b.object, *a.object)) continue;
            // The overlap on one axis is the smaller right edge minus the larger left one: spans 0
            // to 100 and 90 to 150 give 100 - 90 = 10, and a gap gives a negative number. Both
            // axes must exceed half a unit, so boxes that only touch pass.
            const float w = std::min(a.rect.max.x, b.rect.max.x) - std::max(a.rect.min.x, b.rect.min.x);
            const float h = std::min(a.rect.max.y, b.rect.max.y) - std::max(a.rect.min.y, b.rect.min.y);
            EXPECT_FALSE(w > 0.5f && h > 0.5f) << what << ": " << a.name << " over " << b.name;
        }
}

TEST(SettingsMenu, EveryTextFitsItsBoxAtEveryTextSizeAndScreen) {
    struct Size {
        int width, height;
    } sizes[] = {{1280, 720}, {800, 480}, {720, 1280}};
    // A fresh world for each of the six combinations, so no layout carries over from the size
    // before. The label in what names the combination in a failure.
    for (const Size& size : sizes)
        for (float textScale : {1.f, 1.75f}) {
            const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
                                     std::to_string(int(textScale * 100.f)) + "%";
            Screens s(size.width, size.height);
            // As the player left it in the accessibility section.
            s.world.Prefs().SetFloat(AccessibilitySettings::TEXT_SCALE_PATH, textScale);
            auto* menu = s.Make<SettingsMenu>("Settings");
            menu->Show(true);
            s.Frame();
            s.Frame();
            ExpectEveryTextFits(s.world, "Settings Canvas", what + " settings");
            // Closed before the accessibility section opens, so the two screens are measured one
            // at a time.
            menu->Show(false);
            // The test never makes this section itself; it has to be in the world once the
            // settings screen has run.
            auto* section = s.world.FindObjectOfType<AccessibilitySettings>(true);
            ASSERT_NE(section, nullptr);
            section->Show(true);
            s.Frame();
            s.Frame();
            ExpectEveryTextFits(s.world, "Accessibility Canvas", what + " accessibility");
        }
}

TEST(ExitWindow, TheExitButtonAsksFirstAndStayCloses) {
    Screens s;
    auto* exit = s.Make<ExitConfirmationWindow>("Exit");
    auto* button = s.Make<ExitButton>("Exit Button");
    s.Frame();
    EXPECT_FALSE(exit->Showing());
    button->Exit();
    EXPECT_TRUE(exit->Showing());
    exit->CancelExit();
    EXPECT_FALSE(exit->Showing());
    // Cancelling must leave the world running. The confirm call that follows works on its own,
    // although the window was already closed by the cancel.
    EXPECT_FALSE(s.world.IsQuitting());
    exit->ConfirmExit();
    EXPECT_TRUE(s.world.IsQuitting());
}

// A listing entry as the server would send it: the TT property ends up in the row's tasks text and
// TI in its impostors text. No crewmate property is set, which is what lets the test see an empty
// cell.
net::RoomListEntry Listed(const std::string& name, std::uint8_t players, bool removed = false) {
    net::RoomListEntry r;
    r.name = name;
    r.playerCount = players;
    r.maxPlayers = 3;
    r.removed = removed;
    r.properties.Set(std::string("TT"), net::Value(std::uint8_t(12)));
    r.properties.Set(std::string("TI"), net::Value(std::uint8_t(1)));
    return r;
}

TEST(RoomList, RowsFollowTheListingAndReturnToThePool) {
    Screens s;
    auto* menu = s.Make<MultiplayerMenu>("Online");
    s.Frame();
    menu->OnRoomListUpdate({Listed("ATLAS", 1), Listed("NOVA", 2)});
    ASSERT_EQ(menu->Rows().size(), 2u);
    // The row's address is kept to prove below that an update reuses the same row and does not
    // build a new one.
    MultiplayerRoomUI* atlas = menu->Rows().at("ATLAS").Get();
    EXPECT_EQ(atlas->_name->GetText(), "ATLAS");
    EXPECT_EQ(atlas->_tasks->GetText(), "12");
    EXPECT_EQ(atlas->_impostors->GetText(), "1");
    EXPECT_EQ(atlas->_crewmates->GetText(), "");  // not listed: empty
    EXPECT_EQ(atlas->_currentPlayers->GetText(), "1");

    // An update changes the row in place; a removed room's row is hidden and reused next.
    menu->OnRoomListUpdate({Listed("ATLAS", 3), Listed("NOVA", 0, true)});
    EXPECT_EQ(menu->Rows().at("ATLAS").Get(), atlas);
    EXPECT_EQ(atlas->_currentPlayers->GetText(), "3");
    EXPECT_EQ(menu->Rows().count("NOVA"), 0u);
    menu->OnRoomListUpdate({Listed("ORBIT", 1)});
    ASSERT_EQ(menu->Rows().size(), 2u);
    EXPECT_TRUE(menu->Rows().at("ORBIT")->GetGameObject().ActiveSelf());
    // Three rooms have been listed but only two rows exist under the list: ORBIT took over the row
    // NOVA gave up.
    EXPECT_EQ(menu->_roomList->_content->GetTransform().ChildCount(), 2u);
}

TEST(MultiplayerMenu, ShowsExactlyOnePanel) {
    Screens s;
    auto* menu = s.Make<MultiplayerMenu>("Online");
    s.Frame();
    EXPECT_EQ(menu->CurrentMenu(), MultiplayerMenu::optionsMenu::Offline);  // no network manager
    // Index 3 is the find room panel. The other panels are checked as hidden, since showing one
    // has to close the one before.
    menu->ShowOptionsIndex(3);
    EXPECT_TRUE(menu->_findRoomOptions->ActiveSelf());
    EXPECT_FALSE(menu->_offlineOptions->ActiveSelf());
    EXPECT_FALSE(menu->_onlineOptions->ActiveSelf());
    // Paste puts the clipboard into the room field.
    engine::Clipboard::Of(s.world).SetText("nova");
    menu->PasteFromClipboard();
    EXPECT_EQ(menu->_roomField->GetText(), "nova");
}

}  // namespace
}  // namespace game::ui

namespace game::ui {
namespace {

// The debug window's shortcut keys, as a scene writes them: the key's event fires when it goes
// down; a key name the game does not know is refused with the name.
TEST(DebugShortcuts, ASceneBoundKeyFiresItsEventAndAnUnknownKeyIsNamed) {
    Screens s;
    // The whole chain is under test: the F5 entry names an object, a component, a method and an
    // argument, and the window can only open if all of them were resolved from the text.
    s.world.Scenes().RegisterScene("Debug", engine::Json::parse(R"({"name": "Debug", "objects": [
        {"name": "Debug", "components": [{"type": "DebugWindow", "_shortcuts": [
            {"_key": "F5", "_event": [{"target": "Debug", "component": "DebugWindow",
                                       "method": "ShowDebugWindow", "argument": true}]}]}]}]})"));
    s.world.Scenes().LoadSceneNow("Debug");
    s.Frame();
    auto* window = s.world.FindObjectOfType<DebugWindow>();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->_shortcuts.size(), 1u);
    EXPECT_FALSE(window->Showing());
    // The tap is queued on the input and takes effect in the frame that follows, so the window is
    // checked after it.
    engine::Input::Of(s.world).TapKey(engine::KeyCode::F5);
    s.Frame();
    EXPECT_TRUE(window->Showing());

    std::vector<ShortcutData> read;
    // Reading this field needs only the world, so the rest of the context stays empty.
    engine::LoadContext ctx{s.world, nullptr, nullptr, {}, {}};
    try {
        // The codec is called directly, without a scene, so the exception arrives here. Reaching
        // the line after it means nothing was thrown, which is a failure.
        engine::FieldCodec<std::vector<ShortcutData>>::Read(engine::Json::parse(R"([{"_key": "F55"}])"), read, ctx);
        ADD_FAILURE() << "an unknown key was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("F55"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace game::ui
