/*
 * Checks the rotation and colour helpers, then how transforms combine through a parent. Results
 * are compared within a small tolerance, since they come from float trigonometry. The transform
 * test is one running story: later steps rely on the pose that earlier ones left.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAnglesFollowTheGameConvention) {
    ExpectNear(Euler(0, 90, 0) * Forward(), {1, 0, 0});
    ExpectNear(Euler(90, 0, 0) * Forward(), {0, -1, 0});  // positive pitch looks down
    struct Case {
        // Angles come back wrapped into the range from 0 up to 360: -90 becomes 270, 400 becomes
        // 40 and -30 becomes 330.
        Vector3 in, out;
    } cases[] = {{{10, 20, 30}, {10, 20, 30}}, {{0, -90, 0}, {0, 270, 0}}, {{-30, 400, 5}, {330, 40, 5}}};
    for (auto& c : cases) ExpectNear(ToEuler(Euler(c.in)), c.out, 1e-3f);
    ExpectNear(LookRotation({1, 0, 0}) * Forward(), {1, 0, 0});
    // The turn from 350 to 10 goes the short way through 0, so it is 20 and not -340.
    EXPECT_FLOAT_EQ(DeltaAngle(350.f, 10.f), 20.f);
    Color c;
    EXPECT_TRUE(ParseHexColor("#ff000080", c));
    EXPECT_NEAR(c.a, 128 / 255.f, 1e-6f);
    EXPECT_FALSE(ParseHexColor("#ff00", c));
}

struct TransformTest : ::testing::Test {
    World world{coretest::TempWorldOptions("transform")};
    World::Scope scope{world};
};

TEST_F(TransformTest, WorldPoseComposesParentsAndReparentingKeepsItWhenAsked) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B", &a->GetTransform());
    a->GetTransform().SetPosition({10, 0, 0});
    a->GetTransform().SetEulerAngles({0, 90, 0});
    a->GetTransform().SetLocalScale({2, 2, 2});
    b->GetTransform().SetLocalPosition({0, 0, 1});
    // A's scale makes (0, 0, 1) into (0, 0, 2), its 90 degree yaw turns that to (2, 0, 0), and its
    // position adds 10.
    ExpectNear(b->GetTransform().Position(), {12, 0, 0});
    ExpectNear(b->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(a->GetTransform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});

    // Passing true keeps the world pose, so B takes over the scale of 2 it had from A. Passing
    // false below keeps the local numbers, so 12 becomes an offset from A.
    b->GetTransform().SetParent(nullptr, true);
    ExpectNear(b->GetTransform().Position(), {12, 0, 0});
    ExpectNear(b->GetTransform().LocalScale(), {2, 2, 2});
    b->GetTransform().SetParent(&a->GetTransform(), false);
    ExpectNear(b->GetTransform().LocalPosition(), {12, 0, 0});

    EXPECT_FALSE(a->GetTransform().SetParent(&b->GetTransform())) << "cycles are refused";
    EXPECT_EQ(a->GetTransform().Find("B"), &b->GetTransform());

    b->GetTransform().SetPosition({0, 0, 0});
    b->GetTransform().LookAt(Vector3{0, 0, -5});
    ExpectNear(b->GetTransform().Forward(), {0, 0, -1});
}

}  // namespace
