/*
 * Puts the physics world's ray, line, sweep, overlap and contact queries, and the collection of
 * its static triangles, to a small row of boxes with known positions. The fixture builds that row
 * and steps the world once before a test body runs, so expected distances follow from a box's
 * centre minus its half depth. A test that later moves a box through a transform calls
 * SyncTransforms before it queries again. Global new and delete are replaced for the whole
 * program, and a flag limits the counting to the stretch one test measures.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include "PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

// The replacement allocator below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts heap allocations while `g_counting` is set, to hold queries to "allocate nothing".
namespace {
// Atomic, like the counter, because operator new can be entered from any thread. It is
// constant-initialised to false, so allocations made before main find it ready and are not
// counted.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace
// The default operator new[] forwards here, so plain array allocations are counted too. malloc(0)
// may return null, which operator new must not do, so a request for zero bytes asks for one.
void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this sized form when it knows the type's size. It has to release memory
// the same way as the unsized one, since both receive blocks from the malloc above.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Each box is 1 deep, so its front face lies 0.5 before its centre: 1.5 for the trigger, then 4.5,
// 9.5 and 14.5. Rays start at the origin and run along +Z, so these are also the hit distances.
struct QueryTest : PhysicsFixture {
    // A wall of three boxes along +Z at z = 5, 10 and 15 on layers 0, 1 and 2, and a trigger
    // box at z = 2.
    BoxCollider* near = nullptr;
    BoxCollider* middle = nullptr;
    BoxCollider* far = nullptr;
    BoxCollider* zone = nullptr;

    void SetUp() override {
        PhysicsFixture::SetUp();
        // The overlap test expects colliders in the order they are created here, with the trigger
        // last although it stands first along the ray.
        near = Box("Near", {0, 0, 5}, {2, 2, 1}, 0);
        middle = Box("Middle", {0, 0, 10}, {2, 2, 1}, 1);
        far = Box("Far", {0, 0, 15}, {2, 2, 1}, 2);
        zone = Box("Zone", {0, 0, 2}, {2, 2, 1}, 0, true);
        Step();
    }
};

TEST_F(QueryTest, RaycastFindsTheFirstHitOnTheMaskedLayersWithTriggersIncludedOrIgnored) {
    struct Case {
        std::uint32_t mask;
        QueryTriggerInteraction triggers;
        Collider* expected;
        float distance;
    };
    // A mask has one bit per layer. Bits 1 and 2 leave out layer 0, so both the trigger and the
    // near box are passed over and the middle one is hit at 10 - 0.5 = 9.5. Bit 5 matches no box,
    // so nothing is expected.
    const Case cases[] = {
        {kAllLayers, QueryTriggerInteraction::Collide, zone, 1.5f},
        {kAllLayers, QueryTriggerInteraction::UseGlobal, zone, 1.5f},  // triggers are hit by default
        {kAllLayers, QueryTriggerInteraction::Ignore, near, 4.5f},
        {1u << 1 | 1u << 2, QueryTriggerInteraction::Collide, middle, 9.5f},
        {1u << 2, QueryTriggerInteraction::Ignore, far, 14.5f},
        {1u << 5, QueryTriggerInteraction::Collide, nullptr, 0.f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool found = physics->Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, c.mask, c.triggers);
        EXPECT_EQ(found, c.expected != nullptr) << "mask " << c.mask;
        // A miss ends the case here, because there is no hit to compare.
        if (!found) continue;
        EXPECT_EQ(hit.collider, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f) << "the normal faces the caster";
    }
    // The near face is at 4.5, just beyond the limit of 4. Triggers have to be ignored, or the
    // zone at 1.5 would be hit within it.
    EXPECT_FALSE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 4.f, kAllLayers, QueryTriggerInteraction::Ignore))
        << "max distance stops short of the wall";
    EXPECT_FALSE(physics->Raycast({0, 0, 0}, {0, 0, 0})) << "a zero direction hits nothing";
}

TEST_F(QueryTest, RaycastAllSortsNearestFirstAndKeepsTheNearestWhenTheBufferIsSmall) {
    RaycastHit hits[8];
    int n = physics->RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 8, 100.f);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(hits[0].collider, zone);
    EXPECT_EQ(hits[1].collider, near);
    EXPECT_EQ(hits[2].collider, middle);
    EXPECT_EQ(hits[3].collider, far);

    // Bullet reports hits in its own order; the two nearest must survive a buffer of two.
    n = physics->RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 2, 100.f, kAllLayers,
                            QueryTriggerInteraction::Ignore);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(hits[0].collider, near);
    EXPECT_EQ(hits[1].collider, middle);
    // The return value is the number of hits written, so a buffer of no entries gives 0 even with
    // four boxes on the ray.
    EXPECT_EQ(physics->RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 0), 0);
}

TEST_F(QueryTest, LinecastStopsAtTheEndPoint) {
    RaycastHit hit;
    EXPECT_FALSE(physics->Linecast({0, 0, 6}, {0, 0, 9}, hit));
    ASSERT_TRUE(physics->Linecast({0, 0, 6}, {0, 0, 12}, hit));
    EXPECT_EQ(hit.collider, middle);
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
}

TEST_F(QueryTest, OverlapSphereFillsTheBufferInColliderOrderAndReportsTheTotal) {
    Collider* found[4];
    int total = 0;
    // Radius 8 around z = 6 reaches the trigger (z 1.5..2.5), Near and Middle, not Far (z 14.5).
    int n = physics->OverlapSphere({0, 0, 6}, 8.f, found, 4, kAllLayers, QueryTriggerInteraction::Collide,
                                   &total);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(found[0], near);
    EXPECT_EQ(found[1], middle);
    EXPECT_EQ(found[2], zone);

    // With room for one, the first in collider order is kept and the return value is capped at 1,
    // while the total still counts near and middle.
    n = physics->OverlapSphere({0, 0, 6}, 8.f, found, 1, kAllLayers, QueryTriggerInteraction::Ignore, &total);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(total, 2) << "the total counts what did not fit";
    EXPECT_EQ(found[0], near);

    n = physics->OverlapSphere({0, 0, 6}, 8.f, found, 4, 1u << 1);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(found[0], middle);
    EXPECT_FALSE(physics->CheckSphere({5, 0, 5}, 3.9f)) << "box edge at x 1, sphere reaches x 1.1";
    // 5 - 4.1 = 0.9, which is past the box's side at x 1.
    EXPECT_TRUE(physics->CheckSphere({5, 0, 5}, 4.1f));
}

TEST_F(QueryTest, DisabledCollidersInactiveObjectsAndMovedObjectsAreSeenAsTheyAreNow) {
    // No sync or step follows, so switching a collider off must show in the very next query.
    near->SetEnabled(false);
    RaycastHit hit;
    ASSERT_TRUE(
        physics->Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, middle);
    near->SetEnabled(true);
    middle->GetGameObject().SetActive(false);
    // The front face is now at 7 - 0.5 = 6.5. The mask leaves out the near box, and the inactive
    // middle one must not appear, so this is the one hit left.
    far->GetTransform().SetPosition({0, 0, 7});
    physics->SyncTransforms();
    ASSERT_EQ(physics->RaycastAll({0, 0, 0}, {0, 0, 1}, &hit, 1, 100.f, 1u << 1 | 1u << 2), 1);
    EXPECT_EQ(hit.collider, far);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f) << "a static collider moved by code follows its transform";

    // A collider whose own transform is never touched follows the object it hangs under, moved
    // twice between two syncs and then once more.
    GameObject* door = world.CreateObject("Door");
    door->SetLayer(3);
    far->GetTransform().SetParent(&door->GetTransform());
    physics->SyncTransforms();
    // The panel sits 7 from the door's origin. For z = 4 the door ends at -2, the panel at 5 and
    // its face at 4.5. Had the sync kept the first of the two moves, the face would be at 3.5. The
    // mask uses the panel's own layer 2, not the door's 3.
    for (float z : {4.f, 3.f}) {
        door->GetTransform().SetPosition({0, 0, z - 7.f});
        door->GetTransform().SetPosition({0, 0, z - 6.f});
        physics->SyncTransforms();
        ASSERT_EQ(physics->RaycastAll({0, 0, 0}, {0, 0, 1}, &hit, 1, 100.f, 1u << 2), 1);
        EXPECT_NEAR(hit.distance, z + 0.5f, 1e-3f) << "the door's panel at z " << z + 1.f;
    }
}

TEST_F(QueryTest, SweepsStopAtTheFirstWallAndSkipTheCastersOwnColliders) {
    RaycastHit hit;
    ASSERT_TRUE(physics->SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 100.f, kAllLayers,
                                    QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, near);
    // A sweep reports how far the shape's centre travels: the face at 4.5 less the radius of 0.5.
    // The capsule below gives 9.5 - 0.5 = 9 in the same way.
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-2f);

    ASSERT_TRUE(physics->CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, {0, 0, 1}, hit, 100.f, kAllLayers,
                                     QueryTriggerInteraction::Ignore, &near->GetTransform()));
    EXPECT_EQ(hit.collider, middle) << "colliders under the ignored root are skipped";
    EXPECT_NEAR(hit.distance, 9.0f, 0.02f);
}

TEST_F(QueryTest, CapsuleContactsPushOutOfOverlaps) {
    ContactPoint contacts[4];
    // A capsule standing 0.3 m into the near box's front face (z 4.5).
    int n = physics->CapsuleContacts({0, -0.5f, 4.2f}, {0, 0.5f, 4.2f}, 0.5f, contacts, 4);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(contacts[0].otherCollider, near);
    // The capsule reaches 4.2 + 0.5 = 4.7, which is 0.2 past the face at 4.5. Overlap is reported
    // as a negative separation, and the normal points from the box towards the capsule. At 3.9 it
    // reaches 4.4, so there is no contact.
    EXPECT_NEAR(contacts[0].separation, -0.2f, 0.02f);
    EXPECT_NEAR(contacts[0].normal.z, -1.f, 0.02f);
    EXPECT_EQ(physics->CapsuleContacts({0, -0.5f, 3.9f}, {0, 0.5f, 3.9f}, 0.5f, contacts, 4), 0);
}

TEST_F(QueryTest, MeshHitsReportTheTextureCoordinate) {
    GameObject* obj = world.CreateObject("Screen");
    obj->GetTransform().SetPosition({10, 0, 0});
    auto* mesh = obj->AddComponent<MeshCollider>();
    // A 2 x 2 quad facing -Z with u along x and v along y.
    mesh->SetMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {0, 1, 2, 0, 2, 3},
                  {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({10.5f, 0.5f, -3}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_TRUE(hit.hasTextureCoord);
    // The ray meets the quad at local (0.5, 0.5), so u and v are both (0.5 + 1) / 2 = 0.75. The
    // point lies on the diagonal the two triangles share, and either one gives the same value.
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-3f);
    EXPECT_NEAR(hit.textureCoord.y, 0.75f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
    // The same hit is reused on purpose: the flag set by the quad must be cleared when a box is
    // hit.
    ASSERT_TRUE(physics->Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FALSE(hit.hasTextureCoord) << "boxes have no texture coordinates";
    EXPECT_TRUE(physics->CheckSphere({10, 0, -0.4f}, 0.5f)) << "overlaps see mesh triangles";
    EXPECT_FALSE(physics->CheckSphere({10, 0, -0.6f}, 0.5f));
}

TEST_F(QueryTest, BadMeshDataIsDroppedWithoutHarm) {
    GameObject* obj = world.CreateObject("Broken");
    obj->GetTransform().SetPosition({-10, 0, 0});
    auto* mesh = obj->AddComponent<MeshCollider>();
    // One good triangle, one with an index out of range, a dangling index, and two texture
    // coordinates for three vertices.
    mesh->SetMesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 7, 2}, {{0, 0}, {1, 0}});
    // Index 7 is outside the three vertices, so its whole triangle goes, as does the lone trailing
    // 2. Texture coordinates are dropped altogether when their count does not match the vertices.
    EXPECT_EQ(mesh->Indices(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(mesh->HasTextureCoords());
    RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({-10, 0, -3}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_FALSE(hit.hasTextureCoord);
    mesh->SetMesh({}, {});
    EXPECT_FALSE(physics->Raycast({-10, 0, -3}, {0, 0, 1}, hit)) << "an empty mesh hits nothing";
    EXPECT_FALSE(physics->CheckSphere({-10, 0, 0}, 0.5f));
}

TEST_F(QueryTest, QueriesAllocateNothingOnceWarm) {
    RaycastHit hits[4];
    Collider* found[8];
    ContactPoint contacts[4];
    auto run = [&] {
        physics->Raycast({0, 0, 0}, {0, 0, 1}, hits[0]);
        physics->RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 4);
        physics->Linecast({0, 0, 0}, {0, 0, 20}, hits[0]);
        physics->OverlapSphere({0, 0, 6}, 9.f, found, 8);
        physics->SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hits[0]);
        physics->CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, {0, 0, 1}, hits[0]);
        physics->CapsuleContacts({0, -0.5f, 4.2f}, {0, 0.5f, 4.2f}, 0.5f, contacts, 4);
    };
    run();  // warms the scratch space and Bullet's pools
    // The counter is cleared before the flag goes up, and the flag comes down before the
    // expectation, so the test framework's own allocations stay out of the count.
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10; ++i)
        run();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

TEST_F(QueryTest, StaticTrianglesLeaveOutTriggersMovingBodiesAndDynamicBodies) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    physics->CollectStaticTriangles(vertices, indices);
    EXPECT_EQ(indices.size(), 3u * 12u * 3u) << "three solid boxes, twelve triangles each";
    const std::uint64_t before = physics->StaticGeometryHash();

    Sphere("Player", {0, 5, 0}, 0.5f)->SetMovingBody(true);
    GameObject* crate = world.CreateObject("Crate");
    crate->AddComponent<BoxCollider>();
    crate->AddComponent<Rigidbody>();
    // Both vectors are emptied before each collection, so the sizes checked belong to one call.
    vertices.clear();
    indices.clear();
    physics->CollectStaticTriangles(vertices, indices, kAllLayers);
    EXPECT_EQ(indices.size(), 3u * 12u * 3u);
    EXPECT_EQ(physics->StaticGeometryHash(), before);
    vertices.clear();
    indices.clear();
    // Layer 0 holds the near box and the trigger zone; the zone is left out, so 12 triangles
    // remain.
    physics->CollectStaticTriangles(vertices, indices, 1u << 0);
    EXPECT_EQ(indices.size(), 12u * 3u);
    for (int i : indices)
        ASSERT_LT(i, static_cast<int>(vertices.size()));

    far->GetTransform().SetPosition({0, 0, 16});
    physics->SyncTransforms();
    EXPECT_NE(physics->StaticGeometryHash(), before) << "moving a wall changes the hash";
}

}  // namespace
