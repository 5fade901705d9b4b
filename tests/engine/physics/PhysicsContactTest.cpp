/*
 * Steps a physics world frame by frame and checks which contact callbacks game objects hear, in
 * what order, and how bodies move. Logged attaches a ContactLog to a collider's object, and those
 * logs write into one journal shared by the whole test. Step advances the world, and Take hands
 * the journal over and empties it, so an expectation covers just what was heard since the previous
 * Take. The tests on forces, child colliders, push-out and scene loading read positions,
 * velocities and components directly instead.
 */
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace engine;
using physicstest::PhysicsFixture;

namespace {

// Writes "<object>:<enter|exit>:<other object>" for every trigger and collision call it hears.
struct ContactLog : Component {
    // Borrowed from the test, not owned. While it is null, callbacks are dropped without being
    // recorded.
    std::vector<std::string>* journal = nullptr;
    void Write(const char* what, const Collider& other) {
        if (journal)
            journal->push_back(GetGameObject().Name() + ":" + what + ":" + other.GetGameObject().Name());
    }
    void OnTriggerEnter(Collider& other) override { Write("enter", other); }
    void OnTriggerExit(Collider& other) override { Write("exit", other); }
    // Solid contacts get their own words, "hit" and "part", so a journal line shows whether it
    // came from a collision or a trigger call.
    void OnCollisionEnter(const Collision& c) override { Write("hit", *c.collider); }
    void OnCollisionExit(const Collision& c) override { Write("part", *c.collider); }
};

struct ContactTest : PhysicsFixture {
    std::vector<std::string> journal;

    // Returns the same pointer with its concrete type, so it can wrap a Box or Sphere call and the
    // result still offers that type's own methods.
    template <class C>
    C* Logged(C* collider) {
        // The template keyword is required because the object's type depends on C; without it the
        // compiler would read the < as a comparison.
        collider->GetGameObject().template AddComponent<ContactLog>()->journal = &journal;
        return collider;
    }
    // Leaves the journal empty, so a second Take with no callbacks in between returns an empty
    // list.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    // The world outlives the journal, and its teardown still ends contacts.
    void TearDown() override {
        // The world is a member of the base fixture and the journal of this struct, so the journal
        // is destroyed first. A log that kept its pointer would then write into a dead vector.
        for (ContactLog* log : world.FindObjectsOfType<ContactLog>(true))
            log->journal = nullptr;
    }
};

using Log = std::vector<std::string>;

// Zones are 1 deep, so A covers z 1.5 to 2.5 and B covers 3.5 to 4.5. The player's sphere reaches
// 0.5 either side of its centre and starts clear of both.
TEST_F(ContactTest, AMovingBodyEntersAndLeavesTriggersInOrder) {
    Logged(Box("ZoneA", {0, 0, 2}, {1, 1, 1}, 0, true));
    Logged(Box("ZoneB", {0, 0, 4}, {1, 1, 1}, 0, true));
    SphereCollider* player = Logged(Sphere("Player", {0, 0, 0}, 0.5f));
    // The player has no Rigidbody, so this is what makes it the moving side that a trigger contact
    // needs.
    player->SetMovingBody(true);
    Step();
    EXPECT_TRUE(Take().empty());

    // The sphere now reaches z 1.7, which is 0.2 into A and well short of B.
    player->GetTransform().SetPosition({0, 0, 1.2f});
    Step();
    EXPECT_EQ(Take(), (Log{"ZoneA:enter:Player", "Player:enter:ZoneA"})) << "the trigger's side hears first";
    Step(3);
    EXPECT_TRUE(Take().empty()) << "a lasting contact enters once";

    // Straddling both zones, then only the second.
    player->GetTransform().SetPosition({0, 0, 3.f});
    // At z 3 the sphere spans 2.5 to 3.5, so it just touches A's back face and B's front face.
    // Touching has to count as contact: B enters and A does not exit yet.
    Step();
    EXPECT_EQ(Take(), (Log{"ZoneB:enter:Player", "Player:enter:ZoneB"}));
    player->GetTransform().SetPosition({0, 0, 4.f});
    // At z 4 the sphere starts at 3.5, a full metre past A. B's contact carries on and so stays
    // silent.
    Step();
    EXPECT_EQ(Take(), (Log{"ZoneA:exit:Player", "Player:exit:ZoneA"}));
}

// A and B overlap completely, so distance cannot decide their order; the expected pairs follow the
// order in which the zones were created.
TEST_F(ContactTest, ExitsComeBeforeEntersAndEachInColliderOrder) {
    Logged(Box("ZoneA", {0, 0, 0}, {1, 1, 1}, 0, true));
    Logged(Box("ZoneB", {0, 0, 0}, {1, 1, 1}, 0, true));
    Logged(Box("ZoneC", {10, 0, 0}, {1, 1, 1}, 0, true));
    SphereCollider* player = Logged(Sphere("Player", {0, 0, 0}, 0.5f));
    player->SetMovingBody(true);
    Step();
    EXPECT_EQ(Take(),
              (Log{"ZoneA:enter:Player", "Player:enter:ZoneA", "ZoneB:enter:Player", "Player:enter:ZoneB"}));
    // A single jump leaves A and B and reaches C, which puts exits and an enter into the same step
    // and shows their order.
    player->GetTransform().SetPosition({10, 0, 0});
    Step();
    EXPECT_EQ(Take(), (Log{"ZoneA:exit:Player", "Player:exit:ZoneA", "ZoneB:exit:Player", "Player:exit:ZoneB",
                           "ZoneC:enter:Player", "Player:enter:ZoneC"}));
}

TEST_F(ContactTest, TriggerContactsNeedABodyOnOneSide) {
    Logged(Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true));
    // The crate spans x 0.7 to 0.9, inside the zone's -1 to 1. The overlap is real, so the silence
    // comes from neither side having a body.
    Logged(Box("Crate", {0.8f, 0, 0}, {0.2f, 0.2f, 0.2f}));  // static: no contact
    Step();
    EXPECT_TRUE(Take().empty());

    GameObject* ball = world.CreateObject("Ball");
    ball->AddComponent<SphereCollider>();
    auto* body = ball->AddComponent<Rigidbody>();
    // Without gravity the ball stays in the zone, so the exit further down can only come from
    // switching detection off.
    body->SetUseGravity(false);
    ball->AddComponent<ContactLog>()->journal = &journal;
    Step();
    EXPECT_EQ(Take(), (Log{"Zone:enter:Ball", "Ball:enter:Zone"}));

    body->SetDetectCollisions(false);
    Step();
    EXPECT_EQ(Take(), (Log{"Zone:exit:Ball", "Ball:exit:Zone"})) << "no detection, no contact";
}

// Disabling a collider and deactivating its object deliver the exits inside the call itself, so
// the journal is read with no Step in between. Destroy takes effect at the end of a frame and
// needs one.
TEST_F(ContactTest, DisablingDeactivatingOrDestroyingEndsContactsAtOnce) {
    auto* zone = Logged(Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true));
    SphereCollider* a = Logged(Sphere("A", {0, 0, 0}, 0.5f));
    SphereCollider* b = Logged(Sphere("B", {0, 0, 0}, 0.5f));
    SphereCollider* c = Logged(Sphere("C", {0, 0, 0}, 0.5f));
    for (auto* s : {a, b, c})
        s->SetMovingBody(true);
    Step();
    // Throws away the enter calls from the setup, so the checks below see exits alone.
    Take();

    a->SetEnabled(false);
    EXPECT_EQ(Take(), (Log{"Zone:exit:A", "A:exit:Zone"}));
    b->GetGameObject().SetActive(false);
    EXPECT_EQ(Take(), (Log{"Zone:exit:B", "B:exit:Zone"}));
    world.Destroy(&c->GetGameObject());
    Step();  // destruction happens at the end of the frame
    EXPECT_EQ(Take(), (Log{"Zone:exit:C", "C:exit:Zone"}));
    // The next step must not report again the exits that were already delivered outside or at the
    // end of a step.
    Step();
    EXPECT_TRUE(Take().empty());

    a->SetEnabled(true);
    Step();
    EXPECT_EQ(Take(), (Log{"Zone:enter:A", "A:enter:Zone"})) << "re-enabled, it enters again";
    // Ending the contact from the zone's side gives the same pair in the same order. Only A is
    // left to hear it, since B is inactive and C is gone.
    zone->SetEnabled(false);
    EXPECT_EQ(Take(), (Log{"Zone:exit:A", "A:exit:Zone"}));
}

TEST_F(ContactTest, AHandlerThatDisablesAColliderDoesNotGetAnEnterAfterTheExit) {
    // Zone A's handler switches zone B off during the same step's enter calls.
    struct Switcher : Component {
        Collider* target = nullptr;
        // A was created before B, so this runs while B's enter for the same step is still pending.
        void OnTriggerEnter(Collider&) override { target->SetEnabled(false); }
    };
    // A carries no ContactLog, which is why the expected journal lacks "ZoneA:enter:Player".
    BoxCollider* zoneA = Box("ZoneA", {0, 0, 0}, {2, 2, 2}, 0, true);
    BoxCollider* zoneB = Logged(Box("ZoneB", {0, 0, 0}, {2, 2, 2}, 0, true));
    zoneA->GetGameObject().AddComponent<Switcher>()->target = zoneB;
    // The sphere begins at x 4.5, outside both zones, which end at x 1. The later move to the
    // origin therefore enters both in one step.
    Logged(Sphere("Player", {5, 0, 0}, 0.5f))->SetMovingBody(true);
    Step();
    world.Find("Player")->GetTransform().SetPosition({0, 0, 0});
    Step();
    // B's exit is missing as well: no enter was delivered for it, so there is nothing to end.
    EXPECT_EQ(Take(), (Log{"Player:enter:ZoneA"})) << "B was switched off before its enter was due";
}

TEST_F(ContactTest, AnExitHandlerMayDisableOrDestroyWhatIsLeaving) {
    // The zone's handler turns the leaving collider off again and destroys its object.
    struct Bouncer : Component {
        // Runs while the collider is already being disabled, so these calls re-enter the code that
        // ends contacts. The exit must still be heard once, not once for each call.
        void OnTriggerExit(Collider& other) override {
            other.SetEnabled(false);
            other.GetGameObject().SetActive(false);
            GetWorld().Destroy(&other.GetGameObject());
        }
    };
    Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true)->GetGameObject().AddComponent<Bouncer>();
    SphereCollider* a = Logged(Sphere("A", {0, 0, 0}, 0.5f));
    a->SetMovingBody(true);
    Step();
    Take();
    a->SetEnabled(false);
    EXPECT_EQ(Take(), (Log{"A:exit:Zone"}));
    Step();
    EXPECT_EQ(world.Find("A"), nullptr);
    // Only the zone's collider is left after the step has carried out the destruction.
    EXPECT_EQ(physics->ColliderCount(), 1);
}

TEST_F(ContactTest, BodiesFallRestAndReportCollisions) {
    // The floor's top face is at y 0 (centre -0.5, height 1), so a ball of radius 0.5 rests with
    // its centre at 0.5.
    Logged(Box("Floor", {0, -0.5f, 0}, {20, 1, 20}));
    GameObject* ball = world.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 2, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* body = ball->AddComponent<Rigidbody>();
    ball->AddComponent<ContactLog>()->journal = &journal;
    Step(150);
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.05f) << "it rests on the floor";
    EXPECT_NEAR(glm::length(body->Velocity()), 0.f, 0.05f);
    ASSERT_FALSE(journal.empty());
    // Only the first two entries are checked, so further contacts while the ball settles do not
    // matter.
    EXPECT_EQ(journal.front(), "Floor:hit:Ball");
    EXPECT_EQ(journal.at(1), "Ball:hit:Floor");

    Take();
    ball->GetTransform().SetPosition({0, 5, 0});  // moved by code: the body is teleported
    Step();
    // One step of falling from y 5 costs far less than 0.1, so a lower value would mean the body
    // had overwritten the new position with its old one.
    EXPECT_GT(ball->GetTransform().Position().y, 4.9f);
    EXPECT_EQ(Take(), (Log{"Floor:part:Ball", "Ball:part:Floor"}));
}

TEST_F(ContactTest, ForceModesGravityKinematicAndCollisionDetection) {
    // Fixed here because the expected speeds below are worked out for this step length.
    world.Time().SetFixedDeltaTime(0.02f);
    GameObject* obj = world.CreateObject("Crate");
    obj->AddComponent<BoxCollider>();
    auto* body = obj->AddComponent<Rigidbody>();
    body->SetMass(2.f);
    body->SetUseGravity(false);
    struct Case {
        ForceMode mode;
        Vector3 push;
        float expectedSpeed;  // after one fixed step of 0.02 s
    };
    // The two instant modes do not depend on the step length: Impulse divides by mass, 4 / 2 kg =
    // 2, while VelocityChange applies the 4 as it is.
    const Case cases[] = {
        {ForceMode::Impulse, {4, 0, 0}, 2.f},
        {ForceMode::VelocityChange, {4, 0, 0}, 4.f},
        {ForceMode::Force, {100, 0, 0}, 1.f},         // 100 N / 2 kg * 0.02 s
        {ForceMode::Acceleration, {100, 0, 0}, 2.f},  // 100 m/s² * 0.02 s
    };
    for (const Case& c : cases) {
        // Starts each case from rest, so that the speed measured is this push alone.
        body->SetVelocity({0, 0, 0});
        body->AddForce(c.push, c.mode);
        Step();
        EXPECT_NEAR(body->Velocity().x, c.expectedSpeed, 1e-3f) << static_cast<int>(c.mode);
    }
    body->SetVelocity({0, 0, 0});
    body->SetUseGravity(true);
    Step(5);
    // Five steps of 0.02 s make 0.1 s of gravity, about -0.98 m/s.
    EXPECT_NEAR(body->Velocity().y, -9.81f * 0.1f, 0.01f);

    body->SetKinematic(true);
    const Vector3 at = obj->GetTransform().Position();
    // On a body that took forces this would mean 20 m in each step, so an unchanged position
    // leaves no doubt.
    body->AddForce({1000, 0, 0}, ForceMode::VelocityChange);
    Step(5);
    EXPECT_EQ(obj->GetTransform().Position(), at) << "kinematic bodies ignore forces and gravity";

    // Without collision detection a body falls through the floor.
    body->SetKinematic(false);
    // The floor spans y -3.5 to -2.5. The 100 steps are 2 s of falling, nearly 20 m, so ending
    // below -5 means the body went through and did not come to rest on top.
    Box("Floor", {0, -3, 0}, {20, 1, 20});
    body->SetDetectCollisions(false);
    Step(100);
    EXPECT_LT(obj->GetTransform().Position().y, -5.f);
}

TEST_F(ContactTest, ChildCollidersBelongToTheBodyAboveThemAndFallBackWhenItGoes) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* cart = world.CreateObject("Cart");
    cart->GetTransform().SetPosition({0, 3, 0});
    auto* body = cart->AddComponent<Rigidbody>();
    // Keeps the wheel straight below the cart; if the body could tip over, the resting heights
    // checked below would not hold.
    body->SetFreezeRotation(true);
    GameObject* wheel = world.CreateObject("Wheel", &cart->GetTransform());
    wheel->GetTransform().SetLocalPosition({0, -0.5f, 0});
    auto* sphere = wheel->AddComponent<SphereCollider>();
    sphere->SetRadius(0.5f);
    EXPECT_EQ(sphere->AttachedRigidbody(), body);
    // The wheel's centre settles one radius above the floor, at y 0.5, and the cart sits 0.5 above
    // its child, at y 1.
    Step(150);
    EXPECT_NEAR(cart->GetTransform().Position().y, 1.f, 0.05f) << "the body rests on its child's sphere";
    EXPECT_NEAR(wheel->GetTransform().Position().y, 0.5f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, sphere) << "queries see the child where the body took it";

    // The sphere lets go of the body within this call, as the next check runs without a step.
    body->SetEnabled(false);
    EXPECT_EQ(sphere->AttachedRigidbody(), nullptr);
    const Vector3 at = wheel->GetTransform().Position();
    Step(20);
    EXPECT_EQ(wheel->GetTransform().Position(), at) << "without its body the sphere is static";
    ASSERT_TRUE(physics->Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, sphere);
}

TEST_F(ContactTest, TheDepenetrationLimitSlowsThePushOut) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto drop = [&](const char* name, float limit) {
        GameObject* obj = world.CreateObject(name);
        obj->GetTransform().SetPosition({0, 0.f, 0});  // half sunk into the floor
        obj->AddComponent<BoxCollider>();
        auto* body = obj->AddComponent<Rigidbody>();
        // With gravity off, any movement comes from the push out of the floor.
        body->SetUseGravity(false);
        body->SetMaxDepenetrationVelocity(limit);
        return obj;
    };
    GameObject* slow = drop("Slow", 0.5f);
    Step();
    // A limit of 0.5 m/s over a 0.02 s step allows 0.01 m of rise. The check after it makes sure
    // that the box was pushed at all.
    EXPECT_LE(slow->GetTransform().Position().y, 0.5f * 0.02f + 1e-4f);
    EXPECT_GT(slow->GetTransform().Position().y, 0.f);
}

TEST_F(ContactTest, ScenesNameTheTypesAndFields) {
    Json scene = {
        {"objects",
         {{{"name", "Locker"},
           {"layer", 3},
           {"position", {1, 2, 3}},
           {"components",
            {{{"type", "BoxCollider"}, {"center", {0, 1, 0}}, {"size", {2, 4, 2}}, {"isTrigger", true}},
             {{"type", "SphereCollider"}, {"center", {0, 0, 0}}, {"radius", 0.25}, {"isTrigger", false}},
             {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}, {"direction", 1}},
             {{"type", "Rigidbody"},
              {"mass", 3},
              {"isKinematic", true},
              {"useGravity", false},
              {"detectCollisions", true},
              {"maxDepenetrationVelocity", 2}}}}}}}};
    world.Scenes().RegisterScene("Lockers", scene);
    // The objects exist as soon as this returns, so they are looked up without a step.
    world.Scenes().LoadSceneNow("Lockers");
    GameObject* locker = world.Find("Locker");
    ASSERT_NE(locker, nullptr);
    auto* box = locker->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Size(), Vector3(2, 4, 2));
    EXPECT_EQ(box->Center(), Vector3(0, 1, 0));
    EXPECT_TRUE(box->IsTrigger());
    auto* capsule = locker->GetComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->Height(), 1.8f);
    auto* body = locker->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_FLOAT_EQ(body->Mass(), 3.f);
    EXPECT_FLOAT_EQ(body->MaxDepenetrationVelocity(), 2.f);
    EXPECT_EQ(box->AttachedRigidbody(), body);
    Collider* found[4];
    // The locker stands at y 2 and the box's centre is 1 higher, so the query sits at y 3. The
    // mask is the bit of layer 3, the layer given in the scene.
    EXPECT_EQ(physics->OverlapSphere({1, 3, 3}, 0.1f, found, 4, 1u << 3), 1) << "the box's centre is offset";
    EXPECT_EQ(&PhysicsWorld::RootOf(*box), &locker->GetTransform());
}

}  // namespace
