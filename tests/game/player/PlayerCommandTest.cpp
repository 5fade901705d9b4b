// The command path on one machine: a person's keys and a bot's brain drive two players through
// the same command, which walks their locomotion alike and brings their kill, hide and
// invisibility presses to the same player steps; the campaign's pause freezes the local player
// while its escape press still ends the pause.
#include <cmath>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/support/TestWorldOptions.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchRegistration.h"
#include "game/network/NetworkRegistration.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"

namespace {

using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
using game::NetworkedPlayer;

// A player whose role steps note what presses reached them (the hide and invisibility rules come
// with their own parts; their steps are where the presses must arrive).
class RecordingPlayer : public NetworkedPlayer {
public:
    int hides = 0;
    int invisibilities = 0;

protected:
    void HideStep() override { hides += HideInput(); }
    void InvisibilityStep() override { invisibilities += InvisibleInput(); }
};

// A stand-in for a bot's brain: every physics step it writes the steering it was given into the
// player's bot command, as the bot controller's locomotion step will.
class TestBrain : public engine::Component {
public:
    Vector2 steering{0.f};
    void FixedUpdate() override {
        if (auto* player = GetComponent<NetworkedPlayer>()) player->BotCommands().SetMove(steering);
    }
};

struct CommandPath : ::testing::Test {
    static engine::WorldOptions Options() { return crewfall::test::TestWorldOptions("crewfall-command-test"); }
    engine::World world{Options()};
    engine::World::Scope scope{world};

    void SetUp() override {
        engine::InstallLocomotion(world);
        engine::InstallInput(world);
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterRenderTypes(world);
        Kelvane::Tools::UpdateManager::Register(world);
        game::RegisterNetworkTypes(world);
        game::RegisterMatchTypes(world);
        game::RegisterPlayerTypes(world);
        world.Types().Register<RecordingPlayer, NetworkedPlayer>("RecordingPlayer");
        world.Types().Register<TestBrain>("TestBrain");
        for (int role : {0, 1}) {
            engine::Json t = engine::Json::parse(R"({"components": [
                {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8},
                {"type": "CharacterLocomotion", "useGravity": false, "motorAcceleration": [4, 0, 4]},
                {"type": "CharacterInputHandler"},
                {"type": "RecordingPlayer"}]})");
            t["components"][3]["_type"] = role;
            t["components"][3]["_playerAvatar"] = role == 1 ? "ImpostorBody" : "CrewmateBody";
            world.Templates().Register(role == 1 ? "Impostor" : "Crewmate", t);
        }
    }
    void OpenEmpty() {
        world.Scenes().RegisterScene("Test",
                                     engine::Json{{"name", "Test"}, {"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Test");
    }
    RecordingPlayer* Spawn(bool impostor, const Vector3& at) {
        engine::GameObject* go = world.Instantiate(impostor ? "Impostor" : "Crewmate", at);
        return go ? go->GetComponent<RecordingPlayer>() : nullptr;
    }
    // A bot: its brain's command drives it from now on.
    RecordingPlayer* SpawnBot(bool impostor, const Vector3& at) {
        RecordingPlayer* p = Spawn(impostor, at);
        p->SetAiControlled(true);
        p->GetGameObject().AddComponent<TestBrain>();
        return p;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.Frame(1.f / 60.f);
    }
    engine::Input& Keys() { return engine::Input::Of(world); }
};

TEST_F(CommandPath, AHumanAndABotWalkTheSameWayThroughTheSameCommand) {
    OpenEmpty();
    RecordingPlayer* human = Spawn(false, {0, 0, 0});
    RecordingPlayer* bot = SpawnBot(false, {10, 0, 0});
    ASSERT_TRUE(human && bot);
    EXPECT_NE(dynamic_cast<game::HumanCommandSource*>(human->CommandSource()), nullptr);
    EXPECT_EQ(bot->CommandSource(), &bot->BotCommands());
    Run(2);

    // Forward and to the right, at full stick: W + D on the keyboard, the same vector from the brain.
    Keys().InjectKey(KeyCode::W, true);
    Keys().InjectKey(KeyCode::D, true);
    bot->GetGameObject().GetComponent<TestBrain>()->steering = glm::normalize(Vector2{1.f, 1.f});
    Run(1);
    const Vector2 heard = human->CurrentCommand().move;
    EXPECT_NEAR(glm::length(heard - bot->CurrentCommand().move), 0.f, 1e-4f) << heard.x << " " << heard.y;
    Run(59);
    Keys().InjectKey(KeyCode::W, false);
    Keys().InjectKey(KeyCode::D, false);
    bot->GetGameObject().GetComponent<TestBrain>()->steering = Vector2{0.f};
    Run(30);

    const Vector3 humanWalk = human->GetTransform().Position() - Vector3{0, 0, 0};
    const Vector3 botWalk = bot->GetTransform().Position() - Vector3{10, 0, 0};
    EXPECT_GT(glm::length(humanWalk), 2.f);
    EXPECT_GT(humanWalk.x, 1.f);
    EXPECT_GT(humanWalk.z, 1.f);
    EXPECT_LT(glm::distance(humanWalk, botWalk), 1e-3f);
    // Both stood still once their commands did.
    const Vector3 stood = human->GetTransform().Position();
    Run(10);
    EXPECT_LT(glm::distance(stood, human->GetTransform().Position()), 1e-4f);
}

// A player without a mouse turns with the left and right arrows: the turn is a look, not a step.
TEST_F(CommandPath, TheSideArrowsTurnThePlayerWithoutMovingIt) {
    OpenEmpty();
    RecordingPlayer* human = Spawn(false, {0, 0, 0});
    ASSERT_TRUE(human);
    Run(2);
    auto yaw = [&] {
        const Vector3 f = human->GetTransform().Forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    };
    Keys().InjectKey(KeyCode::RightArrow, true);
    Run(30);  // half a second
    Keys().InjectKey(KeyCode::RightArrow, false);
    Run(2);
    const float turned = yaw();
    EXPECT_GT(turned, 30.f);  // to the right, about 60 degrees at the default speed
    EXPECT_LT(turned, 90.f);
    EXPECT_LT(glm::length(human->GetTransform().Position()), 1e-3f);

    Keys().InjectKey(KeyCode::LeftArrow, true);
    Run(30);
    Keys().InjectKey(KeyCode::LeftArrow, false);
    Run(2);
    EXPECT_NEAR(yaw(), 0.f, 3.f);
    EXPECT_LT(glm::length(human->GetTransform().Position()), 1e-3f);
}

TEST_F(CommandPath, KillHideAndInvisibilityPressesReachThePlayerStepsAlike) {
    OpenEmpty();
    RecordingPlayer* humanImpostor = Spawn(true, {0, 0, 0});
    RecordingPlayer* botImpostor = SpawnBot(true, {20, 0, 0});
    RecordingPlayer* humanCrew = Spawn(false, {0, 0, 20});
    RecordingPlayer* botCrew = SpawnBot(false, {20, 0, 20});
    int kills[2] = {0, 0};
    humanImpostor->OnKillRequested.Add([&] { ++kills[0]; });
    botImpostor->OnKillRequested.Add([&] { ++kills[1]; });
    Run(2);

    struct Press {
        const char* what;
        bool cooling;  // the impostors' kill cooldown is running
        int kills;     // requests each impostor sends
    } presses[] = {{"during the cooldown", true, 0}, {"after the cooldown", false, 1}};
    for (const Press& p : presses) {
        for (RecordingPlayer* impostor : {humanImpostor, botImpostor}) {
            if (p.cooling)
                impostor->AttackCooldownTimer().Reset();
            else
                impostor->AttackCooldownTimer().Clear();
        }
        kills[0] = kills[1] = 0;
        Keys().TapKey(KeyCode::Space);
        botImpostor->PressKillInput();
        Run(1);
        EXPECT_EQ(kills[0], p.kills) << p.what;
        EXPECT_EQ(kills[1], p.kills) << p.what;
        Run(5);  // a dropped press does not linger into later frames
        EXPECT_EQ(kills[0], p.kills) << p.what;
        EXPECT_EQ(kills[1], p.kills) << p.what;
    }

    // The crewmates: F is the hide press, Space the invisibility press, each in one frame only.
    // (The keyboard is every human player's here, so the Space taps above reached the human
    // crewmate too: count from now.)
    humanCrew->hides = humanCrew->invisibilities = 0;
    Keys().TapKey(KeyCode::F);
    botCrew->PressHideInput(nullptr, nullptr);
    Run(3);
    Keys().TapKey(KeyCode::Space);
    botCrew->PressInvisibleInput();
    Run(3);
    for (RecordingPlayer* crew : {humanCrew, botCrew}) {
        EXPECT_EQ(crew->hides, 1);
        EXPECT_EQ(crew->invisibilities, 1);
    }
    // An impostor has no hide step: F reaches it, but only the crewmates' steps act on it.
    EXPECT_EQ(humanImpostor->hides, 0);
}

TEST_F(CommandPath, SwitchingTheSourceIsOneCallAndAPlayerWithoutABotIgnoresBotPresses) {
    OpenEmpty();
    RecordingPlayer* player = Spawn(false, {0, 0, 0});
    auto script = std::make_shared<game::ScriptedCommandSource>(
        std::vector<game::ScriptedCommandSource::Step>{{30, [] {
                                                            game::PlayerCommand c;
                                                            c.move = {0.f, 1.f};
                                                            c.hide = true;
                                                            return c;
                                                        }()}});
    player->SetCommandSource(script);
    Run(40);
    EXPECT_TRUE(script->Done());
    EXPECT_EQ(player->hides, 1) << "a step's press comes once, in its first frame";
    EXPECT_GT(player->GetTransform().Position().z, 1.f);

    // Back to the person: the bot's presses do not reach a player no bot drives.
    player->SetAiControlled(true);
    player->SetAiControlled(false);
    EXPECT_NE(dynamic_cast<game::HumanCommandSource*>(player->CommandSource()), nullptr);
    player->PressHideInput(nullptr, nullptr);
    Run(2);
    EXPECT_EQ(player->hides, 1);
}

TEST_F(CommandPath, TheCampaignPauseFreezesTheLocalPlayerAndItsEscapeEndsThePause) {
    OpenEmpty();
    // The local crewmate stands in the scene before the controller wakes, as the campaign has it.
    RecordingPlayer* player = Spawn(false, {0, 0, 0});
    player->GetGameObject().SetTag("Player");
    engine::GameObject* controller = world.CreateObject("Controller");
    controller->AddComponent<game::LevelManager>();
    game::LevelManager* level = game::LevelManager::Instance(world);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GameMode(), game::gameMode::Campaing);
    Run(3);
    ASSERT_EQ(level->Player(), &player->GetGameObject());

    Keys().TapKey(KeyCode::Escape);
    Run(1);
    EXPECT_TRUE(level->GamePaused());
    EXPECT_FLOAT_EQ(world.Time().TimeScale(), 0.f);
    const Vector3 before = player->GetTransform().Position();
    Keys().InjectKey(KeyCode::W, true);
    Run(20);
    EXPECT_EQ(player->CurrentCommand().move, Vector2(0.f)) << "paused, the command carries no movement";
    EXPECT_LT(glm::distance(before, player->GetTransform().Position()), 1e-4f);
    Keys().TapKey(KeyCode::Escape);
    Run(1);
    EXPECT_FALSE(level->GamePaused());
    Run(30);
    Keys().InjectKey(KeyCode::W, false);
    EXPECT_GT(player->GetTransform().Position().z - before.z, 0.5f) << "resumed, the player walks again";
}

}  // namespace
