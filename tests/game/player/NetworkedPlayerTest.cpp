// The player on one machine without a room: bodies from the templates, the kill test's
// candidates in hit order, and the body visibility it applies.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestWorldOptions.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/network/NetworkRegistration.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"

namespace {

using engine::Vector3;
using game::NetworkedPlayer;

// The least a hiding spot needs to be: it answers with its own position as the teleport point.
// Spot() pairs it with a trigger box, which gives the kill test something to hit.
struct SpotMarker : engine::Component, game::IHidingSpot {
    engine::Vector3 GetTeleportPoint() const override { return GetTransform().Position(); }
};

struct OfflinePlayers : ::testing::Test {
    static engine::WorldOptions Options() { return crewfall::test::TestWorldOptions("crewfall-player-test"); }
    engine::World world{Options()};
    // Declared after the world because members are built in order and destroyed in reverse, so the
    // scope ends while its world still exists.
    engine::World::Scope scope{world};

    // Component types are registered before the templates that name them, and the scene is loaded
    // last, so a test can spawn at once.
    void SetUp() override {
        engine::InstallLocomotion(world);
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterRenderTypes(world);
        Kelvane::Tools::UpdateManager::Register(world);
        game::RegisterNetworkTypes(world);
        game::RegisterPlayerTypes(world);
        for (int role : {0, 1}) {
            engine::Json t = engine::Json::parse(R"({"components": [
                {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8},
                {"type": "CharacterLocomotion", "useGravity": false},
                {"type": "NetworkedPlayer"}]})");
            // Index 2 is the NetworkedPlayer entry in the list above; moving or adding components
            // there must change this index too. Role 1 gets the impostor's type and body, role 0
            // the crewmate's.
            t["components"][2]["_type"] = role;
            t["components"][2]["_playerAvatar"] = role == 1 ? "ImpostorBody" : "CrewmateBody";
            world.Templates().Register(role == 1 ? "TestImpostor" : "TestCrewmate", t);
        }
        // An empty scene has no floor, which is why the templates turn gravity off.
        world.Scenes().RegisterScene("Test",
                                     engine::Json{{"name", "Test"}, {"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Test");
    }

    // Gives null when the template cannot be instantiated or carries no NetworkedPlayer.
    NetworkedPlayer* Spawn(bool impostor, const Vector3& at) {
        engine::GameObject* go = world.Instantiate(impostor ? "TestImpostor" : "TestCrewmate", at);
        return go ? go->GetComponent<NetworkedPlayer>() : nullptr;
    }
    engine::GameObject* Spot(const Vector3& at) {
        engine::GameObject* go = world.CreateObject("Spot");
        go->GetTransform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetTrigger(true);
        go->AddComponent<SpotMarker>();
        return go;
    }
    // Runs one frame, then pushes the transforms into the physics. Call it after spawning and
    // before Avatar() or TestTarget(), as the tests here do, so that queries work on the current
    // positions.
    void Settle() {
        world.Frame(0.02f);
        engine::GetPhysics(world)->SyncTransforms();
    }
};

TEST_F(OfflinePlayers, BodiesComeFromTheRoleTemplatesWithAnimatorParts) {
    NetworkedPlayer* crew = Spawn(false, {1, 0, 2});
    NetworkedPlayer* impostor = Spawn(true, {-3, 0, 0});
    ASSERT_TRUE(crew && impostor);
    Settle();
    ASSERT_TRUE(crew->Avatar() && impostor->Avatar());
    EXPECT_EQ(crew->Avatar()->GetTransform().Parent(), nullptr);  // a scene object of its own
    EXPECT_LT(glm::distance(crew->Avatar()->GetTransform().Position(), Vector3(1, 0, 2)), 1e-4f);
    for (NetworkedPlayer* p : {crew, impostor}) {
        engine::Animator* animator = p->Avatar()->GetAnimator();
        ASSERT_NE(animator, nullptr);
        for (engine::BodyPart part :
             {engine::BodyPart::Body, engine::BodyPart::LeftLeg, engine::BodyPart::RightLeg,
              engine::BodyPart::LeftArm, engine::BodyPart::RightArm})
            EXPECT_NE(animator->Part(part), nullptr) << p->Avatar()->GetGameObject().Name();
    }
    // The backpack marks the crewmate's body, the horns and the victim pivot the impostor's, so a
    // swapped template would fail here.
    EXPECT_NE(crew->Avatar()->FindDescendant("Backpack"), nullptr);
    EXPECT_EQ(impostor->Avatar()->FindDescendant("Backpack"), nullptr);
    EXPECT_NE(impostor->Avatar()->FindDescendant("VictimPivot"), nullptr);
    EXPECT_NE(impostor->Avatar()->FindDescendant("Horns"), nullptr);

    // The owner's root walks; the body follows and walks too.
    crew->Locomotion()->Move({0.f, 1.f}, 0.f);
    // Thirty frames make half a second. The root starts at z = 2, so passing 2.5 takes an average
    // of more than one unit per second.
    for (int i = 0; i < 30; ++i)
        world.Frame(1.f / 60.f);
    EXPECT_GT(crew->GetTransform().Position().z, 2.5f);
    EXPECT_LT(glm::distance(crew->Avatar()->GetTransform().Position(), crew->GetTransform().Position()),
              1e-3f);
    EXPECT_TRUE(crew->Avatar()->Moving());
    crew->Locomotion()->Move({0.f, 0.f}, 0.f);
    // Another half second lets the walk die down before Moving() is read.
    for (int i = 0; i < 30; ++i)
        world.Frame(1.f / 60.f);
    EXPECT_FALSE(crew->Avatar()->Moving());
}

// The killer stands at the origin with an invisible crewmate and another impostor one unit to
// either side, and hiding spots ahead and behind. Candidates are then added or removed one by one
// to show who is taken.
TEST_F(OfflinePlayers, KillTestTakesTheNearestCrewmateSkippingTheInvisibleImpostorsAndOneHidingSpot) {
    NetworkedPlayer* killer = Spawn(true, {0, 0, 0});
    NetworkedPlayer* invisible = Spawn(false, {1, 0, 0});
    NetworkedPlayer* other = Spawn(true, {-1, 0, 0});
    Spot({0, 1, 1});
    Spot({0, 1, -1});
    Settle();
    // Reset starts the invisibility running; Clear further down ends it at once.
    invisible->InvisibleDurationTimer().Reset();
    // Starting from false makes the first check below prove that TestTarget set the flag itself.
    bool hitVent = false;
    // The flag and the result are separate answers: a spot was hit, yet nobody can be killed.
    EXPECT_EQ(killer->TestTarget(hitVent), nullptr);
    EXPECT_TRUE(hitVent);

    // Two units ahead, beyond the spot at z = 1: one spot on the way does not shield a crewmate.
    NetworkedPlayer* victim = Spawn(false, {0, 0, 2});
    Spawn(false, {30, 0, 0});  // out of reach
    Settle();
    EXPECT_EQ(killer->TestTarget(hitVent), victim);
    EXPECT_TRUE(hitVent);
    invisible->InvisibleDurationTimer().Clear();
    EXPECT_EQ(killer->TestTarget(hitVent), invisible);  // the nearer one now
    (void)other;

    // A dead crewmate is out of the test (its body collider is off).
    invisible->PerformDeath(*killer);
    Settle();
    EXPECT_EQ(killer->TestTarget(hitVent), victim);

    // Whoever joined the physics first, the nearest crewmate in reach is the one taken.
    NetworkedPlayer* closer = Spawn(false, {0, 0, -1.2f});
    Settle();
    // At 1.2 units it beats the victim at 2, though it was spawned last and a spot lies on its
    // side as well. The dead crewmate at 1 unit no longer counts.
    EXPECT_EQ(killer->TestTarget(hitVent), closer);
}

TEST_F(OfflinePlayers, WithoutALocalCharacterDeadBodiesHide) {
    NetworkedPlayer* crew = Spawn(false, {0, 0, 0});
    NetworkedPlayer* impostor = Spawn(true, {3, 0, 0});
    Settle();
    crew->RefreshAvatarVisibility();
    EXPECT_TRUE(crew->Avatar()->Visible());
    crew->PerformDeath(*impostor);
    EXPECT_TRUE(crew->Dead());
    // No frame runs after the death, so the visibility is refreshed by hand before it is read.
    crew->RefreshAvatarVisibility();
    EXPECT_FALSE(crew->Avatar()->Visible());
    std::vector<engine::Renderer*> renderers;
    crew->Avatar()->GetGameObject().GetComponentsInChildren<engine::Renderer>(renderers, true);
    // Without this check, a body with no renderers would pass the loop below without testing
    // anything.
    ASSERT_FALSE(renderers.empty());
    for (engine::Renderer* r : renderers)
        EXPECT_FALSE(r->Enabled());
}

TEST_F(OfflinePlayers, PanelCopiesOfTheBodyAreFreeObjectsAndNoneForADeadPlayerWithoutAGhost) {
    NetworkedPlayer* crew = Spawn(false, {0, 0, 0});
    NetworkedPlayer* impostor = Spawn(true, {3, 0, 0});
    Settle();
    game::CharacterAvatar* copy = crew->InstantiateAvatar();
    ASSERT_NE(copy, nullptr);
    // The copy must be a second object, not the body the player already wears.
    EXPECT_NE(copy, crew->Avatar());
    EXPECT_NE(copy->FindDescendant("Backpack"), nullptr);
    crew->PerformDeath(*impostor);
    EXPECT_EQ(crew->InstantiateAvatar(), nullptr);  // the test template has no ghost body
}

}  // namespace
