// Pictures of the player's HUD for docs/images/hud: in the campaign the use button's prompt at a
// locker and at a station, and the task markers with the player's own on the full map; online, an
// impostor's kill button dark and lit, and its sabotage icons on the full map. Runs only
// with HUD_SHOTS=DIR (under a display or with Xvfb); skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "XvfbDisplay.h"
#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/hiding/HidingPlace.h"
#include "engine/input/TouchControls.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomSettings.h"
#include "game/ui/InputManager.h"
#include "game/ui/PlayerHud.h"
#include "game/player/MiniMapManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "tests/apps/crewfall/OnlineGame.h"

namespace {

void Play(engine::World& world, int frames) {
    for (int i = 0; i < frames; ++i) world.Frame(1.f / 30.f);
}

TEST(PlayerHudShots, PromptsAndTheFullMapInAWindow) {
    const char* shots = std::getenv("HUD_SHOTS");
    if (!shots) GTEST_SKIP() << "set HUD_SHOTS=DIR to take the pictures";
    apptest::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "no X display and no Xvfb";
    auto dir = std::filesystem::temp_directory_path() / ("crewfall-hud-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    crewfall::AppOptions o;
    o.campaignLevel = 1;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    o.width = 1280;
    o.height = 720;
    o.vsync = false;
    crewfall::CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    if (app.Renderer()->IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    Play(world, 45);
    game::LevelManager* level = game::LevelManager::Instance(world);
    ASSERT_TRUE(level && level->Player());
    auto* player = level->Player()->GetComponent<game::NetworkedPlayer>();
    auto shot = [&](const std::string& name) {
        app.Renderer()->RequestScreenshot(std::string(shots) + "/" + name + ".png", 1);
        Play(world, 2);
    };
    // Stands the player at a spot, facing `facing`, and lets the camera and the HUD settle.
    auto stand = [&](engine::Vector3 at, engine::Vector3 facing) {
        const engine::Vector3 d = facing - at;
        player->SetPositionRotation(engine::Vector3{at.x, 0.05f, at.z}, std::atan2(d.x, d.z) * 57.29578f);
        Play(world, 40);
    };

    for (game::HidingPlace* spot : world.FindObjectsOfType<game::HidingPlace>()) {
        engine::Transform* locker = spot->GetTransform().Parent();
        if (locker->GetGameObject().Name() != "Locker01") continue;
        stand(spot->GetTransform().Position(), locker->Position());
        shot("prompt-at-locker");
    }
    game::TaskList* deck = game::TaskList::Instance(world);
    ASSERT_TRUE(deck && !deck->ChosenTasks().empty());
    game::BaseTask* station = deck->ChosenTasks().front();
    engine::Transform* box = station->GetTransform().Find("Interact");
    ASSERT_NE(box, nullptr);
    stand(box->Position(), station->GetTransform().Position());
    shot("prompt-at-station");

    game::MiniMapManager::Instance(world)->Open(true);
    Play(world, 10);
    shot("task-markers-full-map");
    game::MiniMapManager::Instance(world)->Open(false);
    Play(world, 4);
}

// The online match runs on the embedded room server's real time: each frame steps the time that
// passed. The one person in the room takes one of the two impostor seats.
TEST(PlayerHudShots, AnImpostorsKillButtonAndSabotageIconsInAWindow) {
    const char* shots = std::getenv("HUD_SHOTS");
    if (!shots) GTEST_SKIP() << "set HUD_SHOTS=DIR to take the pictures";
    apptest::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "no X display and no Xvfb";
    auto dir = std::filesystem::temp_directory_path() / ("crewfall-hud-online-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    crewfall::AppOptions o;
    o.automatic = true;
    o.botFillWait = -1.0;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    o.width = 1280;
    o.height = 720;
    o.vsync = false;
    crewfall::CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    if (app.Renderer()->IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    // The room server runs on real time; a slow software-drawn frame steps at most 0.1 s.
    auto until = [&](auto done, double seconds) { return crewfall::test::FrameInRealTimeUntil(world, done, seconds, 0.1f); };
    auto local = [&] { return crewfall::test::LocalCharacter(world); };
    ASSERT_TRUE(crewfall::test::StartPictureMatch(world, until));
    until([] { return false; }, 2.0);
    game::NetworkedPlayer* me = local();
    ASSERT_EQ(me->Type(), game::playerType::Imposter);
    auto* kill = world.FindObjectOfType<game::ui::KillButon>();
    ASSERT_NE(kill, nullptr);
    auto shot = [&](const std::string& name) {
        app.Renderer()->RequestScreenshot(std::string(shots) + "/" + name + ".png", 1);
        until([] { return false; }, 0.3);
    };
    // A crewmate ahead of the impostor: lit with the cooldown over, dark while it runs.
    game::NetworkedPlayer* victim = nullptr;
    for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
        if (p->Type() == game::playerType::Crewmate && !p->Dead()) victim = p;
    ASSERT_NE(victim, nullptr);
    auto beside = [&] {
        const engine::Vector3 at = victim->GetTransform().Position();
        me->SetPositionRotation(at - victim->GetTransform().Forward() * 2.f + engine::Vector3{0.f, 0.05f, 0.f},
                                victim->GetTransform().EulerAngles().y);
    };
    beside();
    me->RestartAttackCooldown(0.f);
    until([] { return false; }, 0.3);
    beside();
    kill->Test();
    shot("kill-button-dark-cooldown");
    me->ClearAttackCooldown();
    beside();
    kill->Test();
    EXPECT_TRUE(kill->Lit());
    shot("kill-button-lit");
    game::MiniMapManager::Instance(world)->Open(true);
    until([] { return false; }, 0.5);
    shot("sabotage-icons-full-map");
    game::MiniMapManager::Instance(world)->Open(false);
    until([] { return false; }, 0.2);
}

}  // namespace
