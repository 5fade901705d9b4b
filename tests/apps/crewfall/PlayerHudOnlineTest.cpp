// The impostor's HUD in an online match of the shipped game: the room on the game's own embedded
// server, the lobby and the station with the shipped ImpostorPlayer and CrewmatePlayer templates
// and HUD templates. The one person in the room is made an impostor (one impostor seat is left to
// people), so its kill button and its sabotage icons on the map can be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/crewfall/CrewfallApp.h"
#include "tests/apps/crewfall/OnlineGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomSettings.h"
#include "game/player/ClickableMapItem.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/InputManager.h"
#include "game/ui/KillTargetMark.h"
#include "game/ui/PlayerHud.h"

using namespace crewfall;

namespace {


using crewfall::test::OnlineGame;

TEST(PlayerHudOnlineTest, TheImpostorsKillButtonAndSabotageIconsFollowTheHost) {
    OnlineGame game("hud-online");
    ASSERT_TRUE(game.app.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    ASSERT_TRUE(game.Until([&] { return game.InMode(game::gameMode::Lobby); }, 20.0)) << "the lobby";

    // The map key is the lobby's no-op.
    engine::MiniMap* lobbyMap = engine::MiniMap::Of(world);
    ASSERT_NE(lobbyMap, nullptr);
    engine::Input::Of(world).TapKey(engine::KeyCode::E);
    game.For(0.2);
    EXPECT_FALSE(lobbyMap->IsFullScreen()) << "the map key does nothing in the lobby";

    // One impostor seat for the person, one for a bot; a short kill cooldown, no sabotage wait.
    game::NetworkManager* network = game::NetworkManager::Instance(world);
    game::RoomSettings* room = network->GetRoomSettings();
    ASSERT_NE(room, nullptr);
    room->CustomSettings().Set(true);
    room->TotalImpostors().Set(2);
    room->ImpostorBots().Set(1);
    room->TotalCrewmates().Set(3);
    room->CrewmateBots().Set(3);
    room->TotalTasks().Set(6);
    room->TimeLimit().Set(5);
    room->ImpostorKillCooldown().Set(1);
    room->SabotageCooldown().Set(0);
    game.For(0.3);
    ASSERT_NE(game::LobbyCountdown::Instance(world), nullptr);
    game::LobbyCountdown::Instance(world)->StartMatch();
    ASSERT_TRUE(game.Until([&] { return game.InMode(game::gameMode::Multiplayer); }, 30.0)) << "the match";
    game::NetworkedPlayer* me = game.Local();
    ASSERT_EQ(me->Type(), game::playerType::Imposter);
    ASSERT_EQ(me->GetGameObject().Name().rfind("ImpostorPlayer", 0), 0u) << me->GetGameObject().Name();
    game.For(1.5);

    game::ui::InputManager* hud = game::ui::InputManager::Instance(world);
    auto* kill = world.FindObjectOfType<game::ui::KillButon>();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(kill, nullptr);
    engine::TouchButton* ability = hud->AbilityButton();
    ASSERT_NE(ability, nullptr);
    EXPECT_TRUE(ability->GetGameObject().ActiveSelf()) << "the role's button shows online";
    EXPECT_EQ(ability->NeutralSprite(), "Kill");

    // Nobody in reach: dark, whatever the cooldown.
    me->ClearAttackCooldown();
    me->SetPosition(engine::Vector3{200.f, 0.05f, 200.f});
    game.For(0.2);
    kill->Test();
    EXPECT_FALSE(kill->Lit());
    EXPECT_FLOAT_EQ(ability->_color.a, 0.1f);
    EXPECT_FALSE(ability->_interactable);

    // A crewmate beside the impostor with the cooldown over: lit.
    game::NetworkedPlayer* victim = nullptr;
    for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
        if (p->Type() == game::playerType::Crewmate && !p->Dead()) victim = p;
    ASSERT_NE(victim, nullptr);
    const engine::Vector3 at = victim->GetTransform().Position();
    me->SetPosition(at + engine::Vector3{1.2f, 0.f, 0.f});
    game.For(0.1);
    me->ClearAttackCooldown();
    bool lit = false;
    for (int i = 0; i < 20 && !lit; ++i) {
        me->SetPosition(victim->GetTransform().Position() + engine::Vector3{1.f, 0.f, 0.f});
        game.For(0.05);
        me->ClearAttackCooldown();
        kill->Test();
        lit = kill->Lit();
    }
    ASSERT_TRUE(lit) << "a crewmate in reach with the cooldown over lights the kill button";
    // The crewmate the kill would take is ringed on the screen.
    ASSERT_NE(kill->Target(), nullptr);
    auto* mark = world.FindObjectOfType<game::ui::KillTargetMark>();
    ASSERT_NE(mark, nullptr);
    world.Frame(0.01f);
    if (kill->Lit()) {
        EXPECT_TRUE(mark->Shown()) << "the target in reach is marked";
        EXPECT_EQ(mark->Marked(), kill->Target());
    }
    EXPECT_FLOAT_EQ(ability->_color.a, 1.f);
    EXPECT_TRUE(ability->_interactable);

    // The host's kill restarts the cooldown on this machine too: the button goes dark with it.
    me->RestartAttackCooldown(0.f);
    kill->Test();
    EXPECT_FALSE(kill->Lit()) << "the cooldown the host restarted keeps the button dark";
    world.Frame(0.01f);
    EXPECT_FALSE(mark->Shown()) << "no mark with the button dark";
    EXPECT_FLOAT_EQ(ability->_color.a, 0.1f);

    // One clickable sabotage icon per challenge station, where it stands; a click asks the host for
    // that station's lock and every machine locks the tasks with it.
    game::TaskList* deck = game::TaskList::Instance(world);
    ASSERT_NE(deck, nullptr);
    std::vector<game::BaseTask*> challenges = deck->ChallengeTasks();
    ASSERT_EQ(challenges.size(), 2u);
    std::vector<game::ClickableMapItem*> icons = world.FindObjectsOfType<game::ClickableMapItem>();
    ASSERT_EQ(icons.size(), challenges.size());
    game::ClickableMapItem* second = nullptr;
    for (game::ClickableMapItem* icon : icons) {
        const engine::Vector3 p = icon->GetTransform().Position();
        EXPECT_TRUE(glm::distance(p, challenges[0]->GetTransform().Position()) < 1e-3f ||
                    glm::distance(p, challenges[1]->GetTransform().Position()) < 1e-3f);
        if (glm::distance(p, challenges[1]->GetTransform().Position()) < 1e-3f) second = icon;
        ASSERT_NE(icon->Trigger(), nullptr) << "the icon on the map hears the pointer";
        EXPECT_EQ(icon->IconImage()->_sprite, "Sabotage");
    }
    ASSERT_NE(second, nullptr);
    game::TasksManager* manager = game::TasksManager::Instance(world);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(game.Until([&] { return !manager->SabotageCooldown().Running(); }, 10.0));
    // The icons are clicked on the full map, which shows the whole station.
    engine::Input::Of(world).TapKey(engine::KeyCode::E);
    game.For(0.2);
    ASSERT_TRUE(engine::MiniMap::Of(world)->IsFullScreen());
    ASSERT_TRUE(second->IconItem() && second->IconItem()->ActiveInHierarchy());
    // The pointer clicks the bolt where the map draws it.
    auto* rect = second->IconItem()->GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rect->GetCanvas();
    engine::Input& input = engine::Input::Of(world);
    input.InjectPointerPosition(rect->Rect().Center() * (canvas ? canvas->Scale() : 1.f));
    game.For(0.1);
    input.InjectPointerButton(0, true);
    game.For(0.1);
    input.InjectPointerButton(0, false);
    game.For(0.1);
    EXPECT_EQ(second->Clicks(), 1) << "one click on the map, one request";
    ASSERT_TRUE(game.Until([&] { return manager->TasksLocked(); }, 5.0)) << "the host granted the lock";
    EXPECT_TRUE(challenges[1]->Active()) << "the station that was clicked is the one to fix";
    EXPECT_FALSE(challenges[0]->Active());
}

TEST(PlayerHudOnlineTest, ACrewmatesAbilityButtonIsDimUntilItsInvisibilityIsReady) {
    OnlineGame game("hud-online-crew");
    ASSERT_TRUE(game.app.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    ASSERT_TRUE(game.Until([&] { return game.InMode(game::gameMode::Lobby); }, 20.0)) << "the lobby";
    game::RoomSettings* room = game::NetworkManager::Instance(world)->GetRoomSettings();
    room->CustomSettings().Set(true);
    // Every impostor seat goes to a bot, so the person plays the crew.
    room->TotalImpostors().Set(2);
    room->ImpostorBots().Set(2);
    room->TotalCrewmates().Set(2);
    room->CrewmateBots().Set(1);
    game.For(0.3);
    game::LobbyCountdown::Instance(world)->StartMatch();
    ASSERT_TRUE(game.Until([&] { return game.InMode(game::gameMode::Multiplayer); }, 30.0)) << "the match";
    game::NetworkedPlayer* me = game.Local();
    ASSERT_EQ(me->Type(), game::playerType::Crewmate);
    game.For(0.5);
    game::ui::InputManager* hud = game::ui::InputManager::Instance(world);
    ASSERT_NE(hud, nullptr);
    engine::TouchButton* ability = hud->AbilityButton();
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->NeutralSprite(), "Invisible");

    struct Case {
        const char* what;
        float cooldownLeft, invisibleLeft;
        bool ready;
    } cases[] = {
        {"cooldown over", 0.f, 0.f, true},
        {"cooldown running", 5.f, 0.f, false},
        {"invisible now", 0.f, 4.f, false},
    };
    for (const Case& c : cases) {
        me->InvisibleCooldownTimer().Clear();
        me->InvisibleDurationTimer().Clear();
        if (c.cooldownLeft > 0.f) me->InvisibleCooldownTimer().Reset();
        if (c.invisibleLeft > 0.f) me->InvisibleDurationTimer().Reset();
        world.Frame(1.f / 60.f);
        EXPECT_EQ(hud->GetCooldown() >= 1.f, c.ready) << c.what;
        EXPECT_EQ(ability->_interactable, c.ready) << c.what;
        EXPECT_FLOAT_EQ(ability->_color.a, c.ready ? 1.f : 0.1f) << c.what;
    }
}

}  // namespace
