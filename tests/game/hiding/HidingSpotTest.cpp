// A hiding spot on one machine, as the campaign plays it: the crewmate's hide key takes it in
// (the coordinator hands the spot over without a host) and out, the camera goes first person and
// comes back 0.02 s after the way out, the occluder shows while inside; the zone counts only the
// campaign player's "PlayerTrigger". Online, the kit's key alone starts nothing: only the host's
// grant does.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestWorldOptions.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/render/RenderSystem.h"
#include "game/hiding/DetectHidingSpotEvents.h"
#include "game/hiding/HidingPlace.h"
#include "game/hiding/HidingRegistration.h"
#include "game/hiding/Teleport.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchRegistration.h"
#include "game/network/MatchLink.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"

namespace {

using engine::KeyCode;
using engine::Vector3;
using game::NetworkedPlayer;

// Stands on the floor in the middle of the locker's trigger box, which reaches 1 m to each side.
// kInside repeats the position of TeleportPoint in the scene below, so the two must change
// together. The 4 m between them makes a move into the spot impossible to mistake for drift.
const Vector3 kZone{0.f, 0.f, 0.f};
const Vector3 kInside{0.f, 0.f, -4.f};

// Stands in for an online match controller.
class OnlineMatch : public game::IMatchController {
public:
    // The mode is what makes this match an online one. The spawn answers are empty (0, null,
    // false) because the tests place the player themselves.
    game::gameMode GetGameMode() const override { return game::gameMode::Multiplayer; }
    bool IsGameOver() const override { return false; }
    std::uint8_t GetNextSpawnPoint(game::playerType) override { return 0; }
    engine::Transform* GetSpawnPoint(std::uint8_t, game::playerType) override { return nullptr; }
    bool GetSpawnPlace(std::uint8_t, game::playerType, Vector3&, engine::Quaternion&) override { return false; }
    void StartCountdown(double) override {}
    void ConfirmMatchStart(bool) override {}
};

// Member order matters: the scope is built from the world, so the world comes first and is
// destroyed last. The raw pointers refer to objects living in that world and stay null until SetUp
// or SpawnPlayer fills them.
struct HidingSpot : ::testing::Test {
    static engine::WorldOptions Options() { return crewfall::test::TestWorldOptions("crewfall-hiding-test"); }
    engine::World world{Options()};
    engine::World::Scope scope{world};
    NetworkedPlayer* player = nullptr;
    engine::CameraController* camera = nullptr;
    game::HidingPlace* spot = nullptr;
    game::Teleport* ability = nullptr;

    // The types are registered before the scene is loaded or the template is instantiated, since
    // both JSON texts name their components by string.
    void SetUp() override {
        engine::InstallLocomotion(world);
        engine::InstallInput(world);
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterRenderTypes(world);
        Kelvane::Tools::UpdateManager::Register(world);
        game::RegisterMatchTypes(world);
        game::RegisterPlayerTypes(world);
        game::RegisterHidingTypes(world);
        // The capsule is 1.8 m high around 0.9 m, so the template's origin is at the feet. The
        // ability's detectionLayers is a bit mask: 4096 is 1 << 12, which matches layer 12 of the
        // locker's Trigger. Changing one without the other would keep the ability from finding the
        // spot.
        world.Templates().Register("Crewmate", engine::Json::parse(R"({"name": "Crewmate", "components": [
            {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8},
            {"type": "CharacterLocomotion", "motorAcceleration": [4, 0, 4]},
            {"type": "CharacterInputHandler"},
            {"type": "NetworkedPlayer", "_type": 0, "_playerAvatar": "CrewmateBody"}],
          "children": [{"name": "HideAbility", "tag": "PlayerTrigger", "layer": 11, "components": [
            {"type": "SphereCollider", "center": [0, 1, 0], "radius": 0.5, "isTrigger": true},
            {"type": "Teleport", "detectionLayers": 4096}]}]})"));
        // The floor box is 1 m thick around y = -0.5, so its top is y = 0. The trigger covers y
        // from 0 to 2 and so takes in the ability's sphere, which spans 0.5 to 1.5 on a player
        // standing there. The occluder starts inactive, so seeing it active later means that
        // hiding switched it on.
        world.Scenes().RegisterScene("Test", engine::Json::parse(R"({"name": "Test", "objects": [
            {"name": "Floor", "position": [0, -0.5, 0],
             "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
            {"name": "Rig", "components": [{"type": "CameraController"}]},
            {"name": "HidingSpotEvents", "components": [{"type": "DetectHidingSpotEvents"}]},
            {"name": "Locker", "children": [
              {"name": "Trigger", "position": [0, 1, 0], "layer": 12, "components": [
                {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true},
                {"type": "HidingPlace", "_id": 4}]},
              {"name": "TeleportPoint", "position": [0, 0, -4], "rotation": [0, 180, 0]},
              {"name": "Occluder", "active": false}]}]})"));
        world.Scenes().LoadSceneNow("Test");
        camera = world.FindObjectOfType<engine::CameraController>();
        spot = world.FindObjectOfType<game::HidingPlace>();
    }

    // The campaign's crewmate (tagged "Player") and its match controller, with the camera on it.
    void StartCampaign(const Vector3& at) {
        // The tag is set before the match controller exists, so the player is already marked when
        // LevelManager runs its first frame.
        SpawnPlayer(at)->GetGameObject().SetTag("Player");
        world.CreateObject("Controller")->AddComponent<game::LevelManager>();
        Run(2);
        ASSERT_EQ(game::LevelManager::Instance(world)->GameMode(), game::gameMode::Campaing);
    }
    NetworkedPlayer* SpawnPlayer(const Vector3& at) {
        player = world.Instantiate("Crewmate", at)->GetComponent<NetworkedPlayer>();
        camera->SetFollowTarget(&player->GetTransform());
        Run(1);  // the player finds its hide ability when it starts
        // The cast gives null when the player's hide ability is missing or of another type, so a
        // test should check the pointer before using it.
        ability = dynamic_cast<game::Teleport*>(player->HideAbility());
        return player;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Frame(1.f / 60.f);
    }
    void TapF() {
        engine::Input::Of(world).TapKey(KeyCode::F);
        Run(1);
    }
    engine::GameObject& Occluder() { return *spot->Occluder.Get(); }
};

// The perspective before hiding, and the movement type it comes back with.
struct Perspective {
    // With {false, 0} the crewmate hides from third person and must return to movement type 0;
    // with {true, 1} it was in first person already and must stay there.
    bool firstPersonBefore;
    int movementTypeAfter;
};
// HidingSpot already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HidingPerspective : public HidingSpot, public ::testing::WithParamInterface<Perspective> {};

TEST_P(HidingPerspective, TheCampaignKeyTakesTheCrewmateInAndOutAndTheCameraComesBackAsItWas) {
    const Perspective c = GetParam();
    StartCampaign(kZone);
    ASSERT_NE(ability, nullptr);
    camera->SetFirstPerson(c.firstPersonBefore);
    int activated = 0, deactivated = 0;
    auto* events = game::DetectHidingSpotEvents::Instance(world);
    events->OnPlayerActivatedHidingSpot.AddListener([&] { ++activated; });
    events->OnPlayerDeactivatedHidingSpot.AddListener([&] { ++deactivated; });
    // Read from the settled body rather than taken from kZone, because the way out is measured
    // from where the player really stood.
    const Vector3 entry = player->GetTransform().Position();

    TapF();
    Run(3);  // the kit's 0.02 s start on the fixed steps
    ASSERT_TRUE(ability->IsActive());
    EXPECT_LT(glm::distance(player->GetTransform().Position(), kInside), 1e-3f);
    EXPECT_NEAR(player->Locomotion()->Yaw(), 180.f, 0.01f);
    EXPECT_TRUE(Occluder().ActiveSelf());
    EXPECT_FALSE(player->Locomotion()->GravityEnabled());
    EXPECT_TRUE(camera->IsFirstPerson());
    EXPECT_EQ(player->Locomotion()->MovementTypeIndex(), 1);
    EXPECT_EQ(activated, 1);
    // The controls do not move it inside.
    engine::Input::Of(world).InjectKey(KeyCode::W, true);
    // Half a second of the same key moves the player more than 0.5 m at the end of this test, so
    // staying put here isn't down to too short a press.
    Run(30);
    engine::Input::Of(world).InjectKey(KeyCode::W, false);
    EXPECT_LT(glm::distance(player->GetTransform().Position(), kInside), 1e-3f);

    Vector3 out{0.f};
    // Taken in the stop callback, since gravity is back on after the exit and later frames could
    // pull the player down from the 0.25 m lift.
    ability->onAbilityStopped.Add([&] { out = player->GetTransform().Position(); });
    TapF();
    // Stepping one frame at a time stops at the first inactive frame. The checks below depend on
    // that: a few more frames would pass the 0.02 s during which the camera is still forced.
    for (int i = 0; i < 10 && ability->IsActive(); ++i) Run(1);
    ASSERT_FALSE(ability->IsActive());
    EXPECT_LT(glm::distance(out, entry + Vector3{0.f, 0.25f, 0.f}), 1e-3f);
    EXPECT_FALSE(Occluder().ActiveSelf());
    EXPECT_TRUE(player->Locomotion()->GravityEnabled());
    EXPECT_TRUE(camera->IsFirstPerson()) << "still forced for 0.02 s";
    EXPECT_EQ(deactivated, 0);
    // Three frames are 0.05 s, enough for the delay to run out. The deactivated event comes with
    // the camera's return, not with the ability's stop, hence 0 before these frames and 1 after.
    Run(3);
    EXPECT_EQ(camera->IsFirstPerson(), c.firstPersonBefore);
    EXPECT_EQ(player->Locomotion()->MovementTypeIndex(), c.movementTypeAfter);
    EXPECT_EQ(deactivated, 1);
    // And it walks again.
    const Vector3 before = player->GetTransform().Position();
    engine::Input::Of(world).InjectKey(KeyCode::W, true);
    Run(30);
    engine::Input::Of(world).InjectKey(KeyCode::W, false);
    EXPECT_GT(glm::distance(before, player->GetTransform().Position()), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(BeforeHiding, HidingPerspective,
                         ::testing::Values(Perspective{false, 0}, Perspective{true, 1}),
                         [](const auto& info) { return info.param.firstPersonBefore ? "FirstPerson" : "ThirdPerson"; });

TEST_F(HidingSpot, TheCampaignZoneCountsOnlyThePlayerTriggerOnceInAndOnceOut) {
    // The box ends at z = 1, so a player at z = 6 starts well outside and the listeners below are
    // in place before the first entry.
    StartCampaign({0.f, 0.f, 6.f});
    auto* events = game::DetectHidingSpotEvents::Instance(world);
    int entered = 0, exited = 0;
    events->OnPlayerEnteredHidingSpotZone.AddListener([&] { ++entered; });
    events->OnPlayerExitedHidingSpotZone.AddListener([&] { ++exited; });
    // A body without the tag walks through: nothing.
    engine::GameObject* stranger = world.CreateObject("Stranger");
    stranger->GetTransform().SetPosition({0.f, 0.f, 6.f});
    stranger->AddComponent<engine::CharacterLocomotion>();
    Run(2);
    stranger->GetComponent<engine::CharacterLocomotion>()->SetPositionAndRotation(kZone, {1, 0, 0, 0});
    Run(3);
    EXPECT_EQ(entered, 0);
    EXPECT_FALSE(events->InTrigger());

    // The player brings its body and its trigger sphere; the zone opens once and closes once.
    player->SetPositionRotation(kZone, 0.f);
    Run(3);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(events->InTrigger());
    player->SetPositionRotation({0.f, 0.f, 6.f}, 0.f);
    Run(3);
    EXPECT_EQ(exited, 1);
    EXPECT_FALSE(events->InTrigger());
}

TEST_F(HidingSpot, OnlineTheKitsKeyAloneStartsNothingAndAGrantTakesThePlayerIn) {
    OnlineMatch match;
    // Registered before the player is spawned, so its first frame already runs under an online
    // match.
    world.Registry().Set<game::IMatchController>(&match);
    SpawnPlayer(kZone);
    Run(3);
    EXPECT_EQ(player->HidingSpotTrigger(), spot) << "the ability found the spot for the hide step";
    // Five frames are about 0.083 s, well past the 0.02 s start, so an inactive ability means the
    // start was refused and isn't merely pending.
    ability->StartAbility();  // what the kit's own key does
    Run(5);
    EXPECT_FALSE(ability->IsActive());

    player->ConfirmHide(true, *spot);
    // The hidden state is set within ConfirmHide itself, before any frame runs; the ability and
    // the move follow in the frames below.
    EXPECT_TRUE(player->Hiden());
    Run(4);  // one frame, then the kit's 0.02 s
    EXPECT_TRUE(ability->IsActive());
    EXPECT_LT(glm::distance(player->GetTransform().Position(), kInside), 1e-3f);
    EXPECT_FALSE(Occluder().ActiveSelf()) << "the occluder is the campaign's";
    // The match is a local and dies before the fixture's world, so its pointer is taken out here.
    // The checks above are EXPECTs, which don't return early; a failing ASSERT would skip this
    // line.
    world.Registry().Clear<game::IMatchController>(&match);
}

}  // namespace
