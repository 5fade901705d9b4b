// Pictures of the station for docs/images/station: every room in the game's look, one room in
// the low setting beside it, corridor junctions, landmarks, the windows' haze and a finished
// task's sparks, and online an impostor's lunge, the body it leaves, a ghost and a sabotage's
// alarm. Runs only with STATION_SHOTS=DIR (under a display or with Xvfb); skipped
// otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "XvfbDisplay.h"
#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomSettings.h"
#include "game/player/NetworkedPlayer.h"
#include "game/ui/RoleReveal.h"
#include "game/runtime/scene/StationMotion.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "tests/apps/crewfall/OnlineGame.h"

namespace {

const char* const kRooms[] = {"Observatory", "Archive", "SignalDeck", "Hydroponics", "Foundry", "Atrium",
                              "Galley",      "Dormitory", "PumpRoom", "CargoBay",    "Clinic"};

crewfall::AppOptions WindowOptions(const std::filesystem::path& dir) {
    crewfall::AppOptions o;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    o.width = 1280;
    o.height = 720;
    o.vsync = false;
    return o;
}

// The first campaign level in a 1280x720 window under Xvfb, its player standing in the station,
// for the pictures of the station.
struct CampaignStationShots : ::testing::Test {
    const char* shots = std::getenv("STATION_SHOTS");
    std::optional<apptest::XvfbDisplay> display;  // started only when pictures are asked for
    std::unique_ptr<crewfall::CrewfallApp> app;
    std::optional<engine::World::Scope> scope;
    game::NetworkedPlayer* player = nullptr;

    void SetUp() override {
        if (!shots) GTEST_SKIP() << "set STATION_SHOTS=DIR to take the pictures";
        display.emplace();
        if (!display->Available()) GTEST_SKIP() << "no X display and no Xvfb";
        auto dir = std::filesystem::temp_directory_path() /
                   ("crewfall-station-shots-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        crewfall::AppOptions o = WindowOptions(dir);
        o.campaignLevel = 1;
        app = std::make_unique<crewfall::CrewfallApp>(o);
        ASSERT_TRUE(app->Boot());
        if (app->Renderer()->IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 on this display";
        scope.emplace(app->GetWorld());
        Play(45);
        game::LevelManager* level = game::LevelManager::Instance(app->GetWorld());
        ASSERT_TRUE(level && level->Player());
        player = level->Player()->GetComponent<game::NetworkedPlayer>();
    }
    void TearDown() override {
        scope.reset();
        app.reset();  // the game closes its window before the display goes
    }
    void Play(int frames) {
        for (int i = 0; i < frames; ++i) app->GetWorld().Frame(1.f / 30.f);
    }
    void Shot(const std::string& name) {
        app->Renderer()->RequestScreenshot(std::string(shots) + "/" + name + ".png", 1);
        Play(2);
    }
};

TEST_F(CampaignStationShots, EveryRoomAndOneInTheLowSetting) {
    engine::World& world = app->GetWorld();
    auto play = [&](int frames) { Play(frames); };
    auto shot = [&](const std::string& name) { Shot(name); };
    for (const char* name : kRooms) {
        engine::GameObject* room = world.Find(std::string("Station/Rooms/") + name);
        ASSERT_NE(room, nullptr) << name;
        engine::Transform* floor = room->GetTransform().Find("Floor");
        ASSERT_NE(floor, nullptr);
        const engine::Vector3 c = room->GetTransform().Position();
        const float depth = floor->LocalScale().z;
        // From the south half of the room, looking north across it; rooms whose landmark stands
        // along the south wall are seen from the north half, looking south at it.
        const std::string room_name = name;
        const bool fromNorth = room_name == "Dormitory" || room_name == "Clinic" || room_name == "PumpRoom";
        player->SetPositionRotation(
            engine::Vector3{c.x, 0.05f, fromNorth ? c.z + 0.12f * depth : c.z - 0.2f * depth}, fromNorth ? 180.f : 0.f);
        play(40);
        shot(std::string("room-") + name);
        if (std::string(name) == "Foundry") {
            engine::RenderQuality::SetShadows(world.Prefs(), engine::ShadowQuality::Blob);
            engine::RenderQuality::SetEffects(world.Prefs(), false);
            play(2);
            shot("before-foundry-low-setting");
            engine::RenderQuality::SetShadows(world.Prefs(), engine::RenderQuality::kDefaultShadows);
            engine::RenderQuality::SetEffects(world.Prefs(), true);
            play(2);
            shot("after-foundry");
        }
    }
}

// The online match runs on the embedded room server's real time. The person takes one of the two
// impostor seats.
TEST(StationShots, AKillTheBodyAGhostAndASabotage) {
    const char* shots = std::getenv("STATION_SHOTS");
    if (!shots) GTEST_SKIP() << "set STATION_SHOTS=DIR to take the pictures";
    apptest::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "no X display and no Xvfb";
    auto dir = std::filesystem::temp_directory_path() / ("crewfall-station-online-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    crewfall::AppOptions o = WindowOptions(dir);
    o.automatic = true;
    o.botFillWait = -1.0;
    crewfall::CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    if (app.Renderer()->IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    // The room server runs on real time; a slow software-drawn frame steps at most 0.1 s.
    auto until = [&](auto done, double seconds) { return crewfall::test::FrameInRealTimeUntil(world, done, seconds, 0.1f); };
    auto wait = [&](double seconds) { until([] { return false; }, seconds); };
    auto local = [&] { return crewfall::test::LocalCharacter(world); };
    ASSERT_TRUE(crewfall::test::StartPictureMatch(world, until));
    wait(2.0);
    // The role card goes before the pictures.
    until([&] {
        auto* card = world.FindObjectOfType<game::ui::RoleReveal>();
        return !card || !card->Shown();
    }, 8.0);
    game::NetworkedPlayer* me = local();
    ASSERT_EQ(me->Type(), game::playerType::Imposter);
    auto shot = [&](const std::string& name) {
        app.Renderer()->RequestScreenshot(std::string(shots) + "/" + name + ".png", 1);
        wait(0.05);
    };
    game::NetworkedPlayer* victim = nullptr;
    for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
        if (p->Type() == game::playerType::Crewmate && !p->Dead()) victim = p;
    ASSERT_NE(victim, nullptr);
    // Beside the victim, a little behind and to one side, so the camera sees both.
    auto beside = [&] {
        const engine::Vector3 at = victim->GetTransform().Position();
        me->SetPositionRotation(at - victim->GetTransform().Forward() * 1.6f + engine::Vector3{0.f, 0.05f, 0.f},
                                victim->GetTransform().EulerAngles().y);
    };
    // The kill key, pressed beside the victim until the host grants the kill.
    engine::Input& input = engine::Input::Of(world);
    bool killing = false;
    for (int attempt = 0; attempt < 10 && !killing; ++attempt) {
        beside();
        me->ClearAttackCooldown();
        wait(0.1);
        beside();
        input.InjectKey(engine::KeyCode::Space, true);
        wait(0.05);
        input.InjectKey(engine::KeyCode::Space, false);
        killing = until([&] { return me->Killing(); }, 0.6);
    }
    ASSERT_TRUE(killing) << "the kill never started";
    wait(0.1);
    shot("kill-lunge");
    wait(0.45);
    shot("kill-victim-falls");
    // The kill takes whoever was nearest the lunge.
    auto fallen = [&]() -> game::NetworkedPlayer* {
        for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
            if (p->Type() == game::playerType::Crewmate && p->Dead()) return p;
        return nullptr;
    };
    ASSERT_TRUE(until([&] { return fallen() != nullptr; }, 5.0));
    victim = fallen();
    wait(1.5);
    shot("body");

    // The ghost: only the dead see it, so its avatar is shown here for the picture.
    if (until([&] { return victim->Ghost(); }, 20.0)) {
        wait(1.0);
        if (engine::GameObject* ghost = world.Find(victim->GetGameObject().Name() + " Avatar")) {
            ghost->SetActive(true);
            std::vector<engine::Renderer*> parts;
            ghost->GetComponentsInChildren(parts, true);
            for (engine::Renderer* r : parts) {
                r->GetGameObject().SetActive(true);
                r->SetEnabled(true);
            }
            const engine::Vector3 at = ghost->GetTransform().Position();
            me->SetPositionRotation(at - engine::Vector3{0.f, 0.f, 2.5f} + engine::Vector3{0.f, 0.05f, 0.f}, 0.f);
            wait(0.8);
            shot("ghost");
        }
    }

    game::TaskList* tasks = game::TaskList::Instance(world);
    ASSERT_NE(tasks, nullptr);
    tasks->TrySabotageRandomTask();
    auto* alarm = world.FindObjectOfType<game::AlarmLights>();
    ASSERT_NE(alarm, nullptr);
    // At a flash's height.
    EXPECT_TRUE(until([&] { return alarm->Running(); }, 3.0));
    wait(0.8);
    until([&] { return alarm->Pulse() > 0.9f; }, 2.0);
    shot("sabotage-alarm");
}

// Where the station is best told apart: its junctions, its landmarks, its windows on space, and
// the sparks of a station just finished.
TEST_F(CampaignStationShots, JunctionsLandmarksWindowsAndTaskSparks) {
    engine::World& world = app->GetWorld();
    auto play = [&](int frames) { Play(frames); };
    auto shot = [&](const std::string& name) { Shot(name); };
    struct Place {
        const char* name;
        float x, z, yaw;  // where the player stands, and the way it looks
    };
    const Place places[] = {
        {"junction-north", 0.f, 12.5f, 0.f},   // in the north junction: the spur ahead, the bends left and right
        {"junction-east", 14.5f, 0.5f, 180.f},  // the east junction, the dead-end spur ahead
        {"junction-west", -15.f, -7.5f, 0.f},   // up the bend from the pump room into the west junction
        {"landmark-reactor-core", -24.5f, 1.5f, 225.f},
        {"landmark-scanner-arch", 29.f, -18.f, 200.f},
        {"landmark-turbines", -8.f, -19.5f, 225.f},
        {"window-haze-observatory-bay", -27.f, 23.5f, 0.f},
        {"window-haze-signal-deck", 10.f, 23.f, 20.f},
    };
    for (const Place& p : places) {
        player->SetPositionRotation(engine::Vector3{p.x, 0.05f, p.z}, p.yaw);
        play(40);
        shot(p.name);
    }
    // The hull diagnostic run (a station of the level's list): its finish throws sparks from the
    // console's screen.
    engine::GameObject* station = world.Find("Station/TaskStations/Task10");
    ASSERT_NE(station, nullptr);
    const engine::Vector3 at = station->GetTransform().Position();
    player->SetPositionRotation(engine::Vector3{at.x + 0.9f, 0.05f, at.z - 3.3f}, 0.f);
    play(40);
    auto* task = station->GetComponent<game::BaseTask>();
    ASSERT_NE(task, nullptr);
    task->Complete();
    EXPECT_NE(world.Find("Burst"), nullptr) << "the finish threw no sparks";
    play(5);
    shot("task-done-sparks");
}

}  // namespace
