/*
 * Checks rotation and colour helpers against worked values, then how transforms combine with their
 * parents. The cases on kept poses compare two routes to one answer: WalkedMatrix multiplies local
 * values up the parents, and ExpectCurrent holds what a transform reports against that product.
 * World values have to be read once before a move, or nothing would be kept that could go stale.
 * Each fixture test gets a world of its own, made current by its scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
        Vector3 in, out;
    } cases[] = {{{10, 20, 30}, {10, 20, 30}}, {{0, -90, 0}, {0, 270, 0}}, {{-30, 400, 5}, {330, 40, 5}}};
    // Angles come back within 0 to 360, so -30 returns as 330 and 400 as 40. The tolerance is
    // wider because a float holds fewer decimals at such sizes.
    for (auto& c : cases) ExpectNear(ToEuler(Euler(c.in)), c.out, 1e-3f);
    ExpectNear(LookRotation({1, 0, 0}) * Forward(), {1, 0, 0});
    // The short way round passes through 360, giving 20 and not -340.
    EXPECT_FLOAT_EQ(DeltaAngle(350.f, 10.f), 20.f);
    Color c;
    EXPECT_TRUE(ParseHexColor("#ff000080", c));
    // The last two digits are alpha: hex 80 is 128.
    EXPECT_NEAR(c.a, 128 / 255.f, 1e-6f);
    EXPECT_FALSE(ParseHexColor("#ff00", c));
}

struct TransformTest : ::testing::Test {
    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // scope ends while the world still exists.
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
    // B's local (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw of 90 to (2, 0, 0), then moved
    // by A's 10 to x = 12.
    ExpectNear(b->GetTransform().Position(), {12, 0, 0});
    ExpectNear(b->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(a->GetTransform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});

    // Keeping the world pose moves the parent's share into the local values, so A's scale of 2
    // turns up in B's local scale.
    b->GetTransform().SetParent(nullptr, true);
    ExpectNear(b->GetTransform().Position(), {12, 0, 0});
    ExpectNear(b->GetTransform().LocalScale(), {2, 2, 2});
    // Here the local values stay, so (12, 0, 0) is now measured from A and the world position
    // changes.
    b->GetTransform().SetParent(&a->GetTransform(), false);
    ExpectNear(b->GetTransform().LocalPosition(), {12, 0, 0});

    EXPECT_FALSE(a->GetTransform().SetParent(&b->GetTransform())) << "cycles are refused";
    EXPECT_EQ(a->GetTransform().Find("B"), &b->GetTransform());

    b->GetTransform().SetPosition({0, 0, 0});
    // The target is a world point, and the result must hold in world space although A is still
    // turned and scaled.
    b->GetTransform().LookAt(Vector3{0, 0, -5});
    ExpectNear(b->GetTransform().Forward(), {0, 0, -1});
}

// The world matrix as a walk up the parents' local values gives it, for comparing against what
// the transforms answer from what they kept.
Matrix4 WalkedMatrix(const Transform& t) {
    // The rightmost factor acts first: scale, then rotation, then translation.
    const Matrix4 local = glm::translate(Matrix4(1.f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                          glm::scale(Matrix4(1.f), t.LocalScale());
    return t.Parent() ? WalkedMatrix(*t.Parent()) * local : local;
}

void ExpectCurrent(const Transform& t, const std::string& move) {
    SCOPED_TRACE(t.GetGameObject().Name() + " after " + move);
    const Matrix4 walked = WalkedMatrix(t);
    ExpectNear(t.Position(), Vector3(walked[3]));
    const Matrix4 kept = t.LocalToWorldMatrix();
    for (int c = 0; c < 4; ++c) ExpectNear(Vector3(kept[c]), Vector3(walked[c]));
    // The w of 0 leaves the translation out of a direction.
    ExpectNear(t.Forward(), glm::normalize(Vector3(walked * glm::vec4(Forward(), 0.f))));
    ExpectNear(t.LossyScale(), {glm::length(Vector3(walked[0])), glm::length(Vector3(walked[1])),
                                glm::length(Vector3(walked[2]))});
}

// Ship -> Deck -> Crate, and a Beacon beside the ship. Every case reads the world values (so they
// are kept), moves something, and expects everything below the move to answer afresh while
// what is not below it keeps its move count.
TEST_F(TransformTest, KeptWorldPosesFollowEveryMoveAboveThem) {
    struct Case {
        const char* name;
        std::function<void(Transform& ship, Transform& deck, Transform& beacon)> move;
        bool deckMoves;
    };
    // The uneven ship scale can be compared this way because deck and crate have no local
    // rotation; a turned child below it would be sheared, and its matrix axes would no longer
    // match its rotation.
    const std::vector<Case> cases = {
        {"the ship's local position", [](Transform& s, Transform&, Transform&) { s.SetLocalPosition({5, 1, 0}); }, true},
        {"the ship's rotation", [](Transform& s, Transform&, Transform&) { s.SetEulerAngles({0, 90, 0}); }, true},
        {"the ship's scale", [](Transform& s, Transform&, Transform&) { s.SetLocalScale({2, 1, 3}); }, true},
        {"the ship turned twice", [](Transform& s, Transform&, Transform&) { s.Rotate({0, 30, 0}); s.Rotate({10, 0, 0}); }, true},
        {"the deck's world position", [](Transform&, Transform& d, Transform&) { d.SetPosition({-4, 2, 7}); }, true},
        {"the deck moved onto the beacon", [](Transform&, Transform& d, Transform& b) { d.SetParent(&b, false); }, true},
        {"the beacon alone", [](Transform&, Transform&, Transform& b) { b.SetLocalPosition({0, 9, 0}); }, false},
    };
    // Each case builds fresh objects, so moves do not add up across cases.
    for (const Case& c : cases) {
        GameObject* ship = world.CreateObject("Ship");
        GameObject* deck = world.CreateObject("Deck", &ship->GetTransform());
        GameObject* crate = world.CreateObject("Crate", &deck->GetTransform());
        GameObject* beacon = world.CreateObject("Beacon");
        Transform& s = ship->GetTransform();
        Transform& d = deck->GetTransform();
        Transform& k = crate->GetTransform();
        s.SetPosition({1, 0, 0});
        s.SetEulerAngles({0, 45, 0});
        d.SetLocalPosition({0, 2, 1});
        d.SetLocalScale({1.5f, 1.5f, 1.5f});
        k.SetLocalPosition({1, 0, -1});
        beacon->GetTransform().SetPosition({-3, 0, 4});
        beacon->GetTransform().SetEulerAngles({0, -60, 0});
        for (Transform* t : {&s, &d, &k}) ExpectCurrent(*t, "building");
        const auto crateMoves = k.MoveCount();
        c.move(s, d, beacon->GetTransform());
        // The crate is read first: the deck between it and the move was never asked again.
        for (Transform* t : {&k, &d, &s, &beacon->GetTransform()}) ExpectCurrent(*t, c.name);
        // Only whether the count changed matters, not by how much, since one case turns the ship
        // twice.
        EXPECT_EQ(k.MoveCount() != crateMoves, c.deckMoves) << c.name;
        // These two are the roots in every case, also when the deck has moved from the ship to the
        // beacon.
        for (GameObject* o : {ship, beacon}) world.Destroy(o);
        world.Frame(0.01f);
    }
}

}  // namespace
