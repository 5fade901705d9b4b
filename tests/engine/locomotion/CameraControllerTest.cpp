// The third-person camera against the station's walls: wherever the character stands (open floor,
// its back to a wall, a corner, under a low ceiling) the camera is neither inside a wall nor
// inside the character's body; walls pull it in at once and it eases back out; its pitch keeps
// to the view's limits.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/physics/Collider.h"
#include "tests/engine/locomotion/LocomotionFixture.h"

namespace locomotiontest {
namespace {

using namespace engine;

constexpr int kPlayerLayer = 8;
constexpr float kNearPlane = 0.1f;

struct CameraFixture : LocomotionFixture {
    CharacterLocomotion* character = nullptr;
    CameraController* camera = nullptr;

    void SetUp() override {
        LocomotionFixture::SetUp();
        character = Character("Hero", {0, 0, 0});
        character->GetGameObject().SetLayer(kPlayerLayer);
        GameObject* anchor = world.CreateObject("CameraAnchor", &character->GetTransform());
        anchor->GetTransform().SetLocalPosition({0, 1.5f, 0});
        camera = world.CreateObject("MainCamera")->AddComponent<CameraController>();
        camera->SetCollisionMask(1u);  // the walls, not the players
        camera->SetDistance(4.5f);
    }

    // How far the camera stands from the character's body (its capsule's axis, less its radius).
    float ClearanceFromBody() const {
        const Vector3 at = camera->Position();
        const Vector3 base = character->GetTransform().Position();
        const float height = 1.8f, radius = 0.4f;
        const float y = std::clamp(at.y - base.y, radius, height - radius);
        const Vector3 closest = base + Vector3{0, y, 0};
        return glm::length(at - closest) - radius;
    }
    bool InsideAWall() const { return physics->CheckSphere(camera->Position(), kNearPlane, 1u); }
};

TEST_F(CameraFixture, NeverInsideAWallOrTheCharacter) {
    struct Case {
        const char* name;
        std::vector<std::pair<Vector3, Vector3>> walls;  // centre, size
        float yaw;
        bool lifted;  // no room behind: the camera rises over the head
    } cases[] = {
        {"open floor", {}, 0.f, false},
        {"wall two metres behind", {{{0, 2, -2.f}, {10, 4, 0.2f}}}, 0.f, false},
        {"back against a wall", {{{0, 2, -0.6f}, {10, 4, 0.2f}}}, 0.f, true},
        {"in a corner", {{{0, 2, -0.6f}, {10, 4, 0.2f}}, {{-0.6f, 2, 0}, {0.2f, 4, 10}}}, 45.f, true},
        {"back to a wall under a low ceiling",
         {{{0, 2, -0.6f}, {10, 4, 0.2f}}, {{0, 2.4f, 0}, {10, 0.2f, 10}}},
         0.f,
         true},
        {"a pillar right behind", {{{0, 2, -1.0f}, {0.4f, 4, 0.4f}}}, 0.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GameObject*> made;
        for (const auto& [centre, size] : c.walls) made.push_back(&Block("Wall", centre, size)->GetGameObject());
        character->SetPositionAndRotation({0, 0, 0}, AngleAxis(c.yaw, Up()));
        physics->SyncTransforms();
        camera->SetFollowTarget(&character->GetTransform());
        Step(3);
        EXPECT_FALSE(InsideAWall()) << "camera at " << camera->Position().x << ", " << camera->Position().y << ", "
                                    << camera->Position().z;
        EXPECT_GT(ClearanceFromBody(), kNearPlane);
        EXPECT_EQ(camera->Position().y > 1.5f + 0.5f && camera->CurrentDistance() < 1.2f, c.lifted);
        for (GameObject* wall : made) world.Destroy(wall);
        Step();
    }
}

TEST_F(CameraFixture, AWallPullsTheCameraInAtOnceAndItEasesBackOut) {
    camera->SetFollowTarget(&character->GetTransform());
    Step(2);
    EXPECT_NEAR(camera->CurrentDistance(), 4.5f, 0.01f);
    GameObject* wall = &Block("Wall", {0, 2, -2.f}, {10, 4, 0.2f})->GetGameObject();
    physics->SyncTransforms();
    Step();
    const float pulled = camera->CurrentDistance();
    EXPECT_LT(pulled, 2.f) << "in front of the wall the very next frame";
    world.Destroy(wall);
    Step(3);  // the wall goes at the end of its frame
    EXPECT_GT(camera->CurrentDistance(), pulled);
    EXPECT_LT(camera->CurrentDistance(), 4.4f) << "eased out, not jumped";
    Step(60);
    EXPECT_NEAR(camera->CurrentDistance(), 4.5f, 0.05f);
}

TEST_F(CameraFixture, PitchKeepsToTheViewsLimits) {
    camera->SetFollowTarget(&character->GetTransform());
    camera->AddPitch(-90.f);
    EXPECT_EQ(camera->Pitch(), camera->MinPitch()) << "a third-person camera never looks up from the floor";
    EXPECT_GE(camera->MinPitch(), -15.f);
    camera->AddPitch(180.f);
    EXPECT_EQ(camera->Pitch(), camera->MaxPitch());
    EXPECT_LE(camera->MaxPitch(), 65.f);
    camera->SetFirstPerson(true);
    camera->AddPitch(-200.f);
    EXPECT_LT(camera->Pitch(), -30.f) << "first person looks further up";
    camera->SetFirstPerson(false);
    Step();
    EXPECT_EQ(camera->Pitch(), camera->MinPitch()) << "back in third person, back inside its limits";
}

}  // namespace
}  // namespace locomotiontest
