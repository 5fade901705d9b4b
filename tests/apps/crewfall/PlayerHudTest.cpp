// The local player's HUD in the shipped game: the campaign on the station with the shipped player
// template and HUD templates (the use button and its prompt at a locker and at a station, the
// map key, the task and player markers on the map).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/hiding/HidingPlace.h"
#include "game/match/LevelManager.h"
#include "game/player/KeyBindings.h"
#include "game/player/MiniMapManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/InputManager.h"
#include "game/ui/PlayerHud.h"
#include "tests/support/HeadlessApp.h"

using namespace crewfall;

namespace {

// Boots the campaign at level 1 without a screen, steps its world at sixty frames a second and
// checks what the local player's HUD shows. The tests that need a world build a Campaign, boot it
// and open a World::Scope of their own before they touch it. From there they move the player, tap
// keys or open a station, let frames run, and only then read the prompt, button, cursor or map,
// since the HUD catches up during frames. The prompt wording has a test that needs no world.
AppOptions CampaignOptions(const std::string& name) {
    AppOptions o = crewfall::test::HeadlessAppOptions("hud-" + name);
    o.campaignLevel = 1;
    return o;
}

// Steps the world synchronously in fixed frames, so no real time is waited for. The time is a
// running float sum: 0.5 s is about 30 frames, and rounding may add one. Zero or negative seconds
// run no frame.
void Play(engine::World& world, float seconds) {
    for (float t = 0.f; t < seconds; t += 1.f / 60.f) world.Frame(1.f / 60.f);
}

// Boot must have returned true before the other helpers are used: they reach into the app's world,
// and StandAt uses the player without a null check.
struct Campaign {
    explicit Campaign(const std::string& name) : app(CampaignOptions(name)) {}
    bool Boot() {
        if (!app.Boot()) return false;
        // This scope ends when Boot returns, so a test has to open its own before working with the
        // world.
        engine::World::Scope scope(World());
        Play(World(), 1.5f);  // the player has spawned and the detector runs
        return Player() != nullptr;
    }
    engine::World& World() { return app.GetWorld(); }
    // Looked up afresh on each call, so no pointer to the player is kept between frames. Null when
    // there is no level manager, no player yet, or a player object without the component.
    game::NetworkedPlayer* Player() {
        game::LevelManager* level = game::LevelManager::Instance(World());
        engine::GameObject* p = level ? level->Player() : nullptr;
        return p ? p->GetComponent<game::NetworkedPlayer>() : nullptr;
    }
    game::ui::InputManager* Hud() { return game::ui::InputManager::Instance(World()); }
    // Stands the player at a spot on the floor and lets the HUD catch up.
    void StandAt(const engine::Vector3& at, float seconds = 0.8f) {
        // Only x and z of the spot are used. The height is fixed just above the floor, because the
        // spots come from interaction boxes and lockers whose centres may lie higher.
        Player()->SetPosition(engine::Vector3{at.x, 0.05f, at.z});
        Play(World(), seconds);
    }
    // The text may still hold an old line while its panel is hidden, so the panel decides: a
    // hidden panel or a missing text both read as an empty prompt.
    std::string Prompt() {
        auto* text = Hud()->_usageText.Get();
        return text && Hud()->_promptPanel->ActiveInHierarchy() ? text->GetText() : "";
    }
    // Unlike Prompt, this asks the text's own object whether it is shown, so the detail line can
    // be absent while the prompt is up.
    std::string Detail() {
        auto* text = Hud()->_usageDetailText.Get();
        return text && text->GetGameObject().ActiveInHierarchy() ? text->GetText() : "";
    }
    CrewfallApp app;
};

// Where the player stands to use a station: its interaction box in front of the console.
engine::Vector3 InFrontOf(game::BaseTask& station) {
    // A station without an Interact child falls back to its own position, which may be a place the
    // player cannot use it from.
    engine::Transform* box = station.GetTransform().Find("Interact");
    return box ? box->Position() : station.GetTransform().Position();
}

engine::Vector3 InsideLocker(engine::World& world) {
    // Takes the first hiding place whose parent's name begins with Locker: rfind from position 0
    // matches "Locker 2" but not "Old Locker". The parent is used unchecked, so the hiding places
    // searched must have one. With no match the result is the world's origin.
    for (game::HidingPlace* spot : world.FindObjectsOfType<game::HidingPlace>())
        if (spot->GetGameObject().GetTransform().Parent()->GetGameObject().Name().rfind("Locker", 0) == 0)
            return spot->GetTransform().Position();
    return engine::Vector3{0.f};
}

// Runs as one continuous visit, so the order matters: away from everything, at a locker, at a
// chosen station, with that station open, at a completed station, and last with rebound keys.
// Later steps reuse the station picked in the middle.
TEST(PlayerHudTest, TheUseButtonsPromptReadsHideAtALockerAndActivateWithTheNameAtAStation) {
    Campaign game("prompt");
    ASSERT_TRUE(game.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    game::ui::InputManager* hud = game.Hud();
    ASSERT_NE(hud, nullptr) << "the campaign's HUD carries the input manager";
    engine::TouchButton* use = hud->UseButton();
    ASSERT_NE(use, nullptr);

    // Away from everything: the button is greyed and there is no prompt.
    EXPECT_FALSE(hud->UseButtonEnabled());
    EXPECT_FALSE(use->_interactable);
    EXPECT_FLOAT_EQ(use->_color.a, 0.1f);
    EXPECT_EQ(game.Prompt(), "");

    game.StandAt(InsideLocker(world));
    EXPECT_EQ(game.Prompt(), "Press F to hide");
    EXPECT_EQ(game.Detail(), "");
    EXPECT_TRUE(use->_interactable);
    EXPECT_FLOAT_EQ(use->_color.a, 1.f);
    EXPECT_EQ(use->NeutralSprite(), "Hide");
    // Inside, the same key takes the player out again, and the prompt says so.
    engine::Input::Of(world).TapKey(engine::KeyCode::F);
    Play(world, 0.5f);
    // Confirms the player really is hidden, so the changed wording below is tied to that state and
    // not just to the key press.
    ASSERT_TRUE(game.Player() && game.Player()->Hiden());
    EXPECT_EQ(game.Prompt(), "Press F to leave");
    engine::Input::Of(world).TapKey(engine::KeyCode::F);
    Play(world, 0.5f);
    EXPECT_EQ(game.Prompt(), "Press F to hide");

    game::TaskList* deck = game::TaskList::Instance(world);
    ASSERT_NE(deck, nullptr);
    // front() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(deck->ChosenTasks().empty());
    game::BaseTask* station = deck->ChosenTasks().front();
    game.StandAt(InFrontOf(*station));
    EXPECT_EQ(game.Prompt(), "Press F to activate");
    EXPECT_EQ(game.Detail(), station->Name());
    // Detail returns an empty string when the line is hidden, so a nameless station would pass the
    // comparison above without showing anything.
    EXPECT_FALSE(station->Name().empty());
    EXPECT_EQ(use->NeutralSprite(), "Use");
    EXPECT_TRUE(use->_interactable);
    // The station's own line on the interaction message, held while the player stays there.
    auto* message = dynamic_cast<game::ui::InteractMessageUI*>(world.Registry().Get<game::IInteractMessagePanel>());
    // The cast gives null both when no panel is registered and when the registered one is of
    // another type.
    ASSERT_NE(message, nullptr) << "the HUD provides the interaction message panel";
    EXPECT_EQ(message->Message(), "Press F to open");

    // The open station's view takes the screen: neither line stays over it; both come back after.
    game::TasksManager* tasks = game::TasksManager::Instance(world);
    ASSERT_TRUE(tasks->TaskCanBeOpened(*station));
    tasks->OpenTask(*station);
    Play(world, 1.f);
    // Shows that the view did open, so the empty prompt below is due to the open station.
    ASSERT_EQ(tasks->CurrentTask(), station);
    EXPECT_EQ(game.Prompt(), "");
    EXPECT_EQ(message->Message(), "");
    tasks->CloseTask(false);
    Play(world, 1.f);
    // The player has not been moved since the station was opened, so the prompt has to return by
    // itself.
    EXPECT_EQ(game.Prompt(), "Press F to activate");

    // A station taken off the deck refuses the player: no prompt there.
    game::BaseTask* retired = nullptr;
    // Keeps the last match. Asking for an Interact child makes sure InFrontOf returns the box, not
    // its fallback, so an empty prompt means refusal and not a player standing in the wrong place.
    for (game::BaseTask* s : world.FindObjectsOfType<game::BaseTask>())
        if (s->CompletionStatus() == game::BaseTask::completionStatus::Complete && s->GetTransform().Find("Interact"))
            retired = s;
    ASSERT_NE(retired, nullptr);
    game.StandAt(InFrontOf(*retired));
    EXPECT_EQ(game.Prompt(), "");
    EXPECT_FALSE(use->_interactable);
    EXPECT_FLOAT_EQ(use->_color.a, 0.1f);

    // Rebound keys are named as the player bound them.
    std::string error;
    // Both actions go to G, because one prompt below is for hiding and the other for activating.
    // The two asserts also require that the actions may share a key.
    ASSERT_TRUE(game::KeyBindings::Of(world).Rebind(game::PlayerAction::Hide, engine::KeyCode::G, world.Prefs(), error)) << error;
    ASSERT_TRUE(game::KeyBindings::Of(world).Rebind(game::PlayerAction::Use, engine::KeyCode::G, world.Prefs(), error)) << error;
    game.StandAt(InsideLocker(world));
    EXPECT_EQ(game.Prompt(), "Press G to hide");
    game.StandAt(InFrontOf(*station));
    EXPECT_EQ(game.Prompt(), "Press G to activate");
}

TEST(PlayerHudTest, PromptsNameTheBoundKeyOnlyWhereTheKeyWordStandsAlone) {
    using engine::KeyCode;
    struct Case {
        const char* message;
        KeyCode bound;
        const char* shown;
    } cases[] = {
        {"Press F to hide", KeyCode::F, "Press F to hide"},
        {"Press F to hide", KeyCode::G, "Press G to hide"},
        {"Press F to activate", KeyCode::Space, "Press Space to activate"},
        {"F for fuel", KeyCode::G, "G for fuel"},
        {"Fix it", KeyCode::G, "Fix it"},
        {"", KeyCode::G, ""},
    };
    // The second argument is the key as written in the message, the third the key to show. In "F
    // for fuel" the lone F becomes G while the words after it stay, and in "Fix it" the F belongs
    // to a word and is kept.
    for (const Case& c : cases)
        EXPECT_EQ(game::ui::PromptWithKey(c.message, KeyCode::F, c.bound), c.shown) << c.message;
}

TEST(PlayerHudTest, TheMapKeyOpensTheFullMapWithAFreeCursorAndIsIgnoredWhilePaused) {
    Campaign game("map");
    ASSERT_TRUE(game.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    game::MiniMapManager* manager = game::MiniMapManager::Instance(world);
    ASSERT_NE(manager, nullptr) << "the campaign's HUD carries the map opener";
    engine::MiniMap* map = engine::MiniMap::Of(world);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsFullScreen());
    EXPECT_FALSE(engine::Cursor::Of(world).Visible()) << "the cursor is held while playing";

    engine::Input::Of(world).TapKey(engine::KeyCode::E);
    // Several frames follow the single tap. If the press were handled twice, the second toggle
    // would close the map again.
    Play(world, 0.1f);
    EXPECT_TRUE(map->IsFullScreen()) << "one press opens the full map (and only once)";
    EXPECT_TRUE(engine::Cursor::Of(world).Visible());
    EXPECT_EQ(engine::Cursor::Of(world).LockState(), engine::CursorLockMode::None);
    engine::Input::Of(world).TapKey(engine::KeyCode::E);
    Play(world, 0.1f);
    EXPECT_FALSE(map->IsFullScreen());
    EXPECT_FALSE(engine::Cursor::Of(world).Visible());

    // At an open station the cursor is the station's: the map key leaves it as the station set it
    // (and the map, put away with the rest of the HUD, stays away).
    game::TasksManager* tasks = game::TasksManager::Instance(world);
    game::BaseTask* station = game::TaskList::Instance(world)->ChosenTasks().front();
    tasks->OpenTask(*station);
    Play(world, 1.f);
    ASSERT_EQ(tasks->CurrentTask(), station);
    // Recorded once the station's view has settled and before the key is tapped, so the test
    // compares with whatever the station chose instead of assuming it.
    const bool stationCursor = engine::Cursor::Of(world).Visible();
    engine::Input::Of(world).TapKey(engine::KeyCode::E);
    Play(world, 0.1f);
    EXPECT_FALSE(map->IsFullScreen());
    EXPECT_EQ(engine::Cursor::Of(world).Visible(), stationCursor);
    // The station is closed and given time to go, so that Escape below is pressed during ordinary
    // play.
    tasks->CloseTask(false);
    Play(world, 1.f);

    engine::Input::Of(world).TapKey(engine::KeyCode::Escape);
    Play(world, 0.1f);
    // Checked before the map key is tapped, so a failure further down concerns the key and not the
    // pausing.
    ASSERT_TRUE(game::LevelManager::Instance(world)->GamePaused());
    engine::Input::Of(world).TapKey(engine::KeyCode::E);
    Play(world, 0.1f);
    EXPECT_FALSE(map->IsFullScreen()) << "the map key does nothing while paused";
}

TEST(PlayerHudTest, TaskMarkersAndThePlayersMarkerStandOnTheirStationsAndThePlayer) {
    Campaign game("markers");
    ASSERT_TRUE(game.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    engine::MiniMap* map = engine::MiniMap::Of(world);
    ASSERT_NE(map, nullptr);
    game::TaskList* deck = game::TaskList::Instance(world);
    ASSERT_NE(deck, nullptr);

    // Turns an icon's position into a share of its container, the same scale as WorldToMap: an
    // anchored position of (50, 100) in a 200 by 200 container gives (0.25, 0.5). A missing icon
    // or rectangle gives (-1, -1), which cannot match a point on the map.
    auto onMap = [&](engine::MapItem& item) {
        engine::GameObject* icon = item.IconItem();
        auto* rt = icon ? icon->GetComponent<engine::RectTransform>() : nullptr;
        auto* area = map->IconContainer()->GetComponent<engine::RectTransform>();
        return rt && area ? rt->_anchoredPosition / area->Rect().Size() : engine::Vector2{-1.f};
    };
    // Map positions and container size are read again on each call, so the same checks serve both
    // views. A failed ASSERT leaves only this lambda; the test itself goes on.
    auto check = [&](const char* view) {
        for (game::BaseTask* station : deck->ChosenTasks()) {
            auto* item = station->GetGameObject().GetComponentInChildren<engine::MapItem>();
            ASSERT_NE(item, nullptr) << station->Name();
            const engine::Vector3 at = station->GetTransform().Position();
            EXPECT_LT(glm::distance(item->GetTransform().Position(), at), 1e-3f) << station->Name();
            const engine::Vector2 m = map->WorldToMap(at);
            // A station at (1.2, 0.5) lies beyond the map's edge and its icon is not checked,
            // though its marker's place in the world already was. Exactly 0 or 1 still counts as
            // on the map.
            if (m.x < 0.f || m.x > 1.f || m.y < 0.f || m.y > 1.f) continue;  // off the small map
            ASSERT_NE(item->IconItem(), nullptr);
            EXPECT_TRUE(item->IconItem()->ActiveSelf()) << view << ": " << station->Name();
            EXPECT_LT(glm::distance(onMap(*item), m), 1e-3f) << view << ": " << station->Name();
        }
        engine::GameObject* own = game::LevelManager::Instance(world)->PlayerMinimapIcon();
        ASSERT_NE(own, nullptr) << "the player has its own marker";
        // The player's MapItem sits on the marker object itself, while a station's is searched for
        // among its children.
        auto* item = own->GetComponent<engine::MapItem>();
        ASSERT_NE(item, nullptr);
        EXPECT_LT(glm::distance(own->GetTransform().Position(), game.Player()->GetTransform().Position()), 1e-3f);
        EXPECT_LT(glm::distance(onMap(*item), map->WorldToMap(game.Player()->GetTransform().Position())), 1e-3f)
            << view;
    };
    check("small map");
    map->SetFullScreen(true);
    // The icons are compared only after frames have run in the full view.
    Play(world, 0.1f);
    check("full map");
}

}  // namespace
