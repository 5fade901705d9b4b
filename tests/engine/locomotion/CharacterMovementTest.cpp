/*
 * Checks how a character moves: steering, walls, steps, ramps, gravity, states, teleports and
 * crowding. Each test places characters and blocks, sets a movement input that stays in force
 * until changed, lets fixed steps run and then compares positions and velocities. Expected
 * positions follow from the shapes: the default capsule has radius 0.35, the floor is at y 0, and
 * a yaw of 0 faces +Z. Tolerances leave room for the small gap that contact handling keeps.
 */
#include <cmath>

#include "LocomotionFixture.h"

using namespace engine;
using locomotiontest::LocomotionFixture;

namespace {

using MovementTest = LocomotionFixture;

TEST_F(MovementTest, WalksToATargetAndStopsThere) {
    CharacterLocomotion* c = Character("Walker", {0, 0, 0});
    const Vector3 target{3, 0, 4};
    for (int i = 0; i < 200; ++i) {
        const Vector3 to = target - c->GetTransform().Position();
        const float distance = std::hypot(to.x, to.z);
        // atan2 takes x first because yaw is measured from +Z toward +X. From the start, (3, 4)
        // gives about 36.9 degrees at a distance of 5.
        const float wanted = std::atan2(to.x, to.z) * kRadToDeg;
        // Input falls with distance inside the last metre, so at 0.5 m it is 0.5, and it becomes
        // zero within 0.1 m. That is inside the 0.15 checked below; without the slowdown the
        // character could overshoot and turn back and forth.
        c->Move(distance > 0.1f ? Vector2{0, std::min(1.f, distance)} : Vector2{0.f},
                DeltaAngle(c->Yaw(), wanted));
        Step();
    }
    const Vector3 at = c->GetTransform().Position();
    EXPECT_NEAR(at.x, target.x, 0.15f);
    EXPECT_NEAR(at.z, target.z, 0.15f);
    EXPECT_NEAR(at.y, 0.f, 0.03f) << "it stays on the floor";
    EXPECT_TRUE(c->IsGrounded());
    EXPECT_LT(glm::length(c->Velocity()), 0.2f);
}

TEST_F(MovementTest, AWallStopsItAndItSlidesAlongWhenWalkingAtAnAngle) {
    Block("Wall", {0, 1, 5}, {20, 2, 1});  // front face at z 4.5
    CharacterLocomotion* c = Character("Walker", {0, 0, 0});
    c->SetMovementInput({0, 1});
    Seconds(3.f);
    const Vector3 at = c->GetTransform().Position();
    // The centre stops one radius short of the wall's face: 4.5 - 0.35 = 4.15.
    EXPECT_NEAR(at.z, 4.5f - 0.35f, 0.05f) << "the capsule rests against the wall";
    EXPECT_LT(std::fabs(c->Velocity().z), 0.05f);
    EXPECT_NEAR(at.x, 0.f, 1e-3f);

    // At 45 degrees the forward input splits into a part into the wall, which is blocked, and a
    // part along +X, which must survive.
    c->AddYaw(45.f);  // now heading diagonally into the wall
    Seconds(1.f);
    EXPECT_GT(c->GetTransform().Position().x, 1.5f) << "it slides along the wall";
    EXPECT_LT(c->GetTransform().Position().z, 4.5f - 0.3f);
}

TEST_F(MovementTest, ClimbsSmallStepsAndGentleSlopesButNotTallStepsOrSteepSlopes) {
    struct Case {
        const char* name;
        float height;  // steps: the step's height
        float slope;   // ramps: degrees
        bool climbs;
    };
    const Case cases[] = {
        {"small step", 0.2f, 0.f, true},
        {"tall step", 0.5f, 0.f, false},
        {"gentle ramp", 0.f, 25.f, true},
        {"steep ramp", 0.f, 60.f, false},
    };
    // Each case gets its own lane, at x -12, -4, 4 and 12. Obstacles are 4 wide, so all four
    // characters can walk at once without touching another's.
    float x = -20.f;
    for (const Case& k : cases) {
        x += 8.f;
        // A height above zero means a step, otherwise the case is a ramp. The block is centred at
        // half its height so that it stands on the floor.
        if (k.height > 0.f) {
            Block(k.name, {x, k.height * 0.5f, 13}, {4, k.height, 20});  // near edge at z 3
        } else {
            // The centre is half the plank's length up the slope, lowered by half its 0.2
            // thickness. At 25 degrees that is y 8 * 0.423 / 2 - 0.1 = 1.59 and z 3 + 8 * 0.906 /
            // 2 = 6.63, which leaves the low end at the floor near z 3.
            const float a = k.slope * kDegToRad, length = 8.f;
            // A plank rising along +Z from the floor at z 3 (a negative pitch tilts forward up).
            Block(k.name, {x, std::sin(a) * length * 0.5f - 0.1f, 3 + std::cos(a) * length * 0.5f},
                  {4, 0.2f, length}, Euler(-k.slope, 0, 0));
        }
        CharacterLocomotion* c = Character(k.name, {x, 0, 0});
        c->SetMovementInput({0, 1});
    }
    Seconds(2.f);
    for (const Case& k : cases) {
        GameObject* obj = nullptr;
        // The obstacle and its character share a name, so finding by name alone could return the
        // block. Searching among the characters avoids that.
        for (auto* ch : world.FindObjectsOfType<CharacterLocomotion>())
            if (ch->GetGameObject().Name() == k.name) obj = &ch->GetGameObject();
        ASSERT_NE(obj, nullptr);
        const Vector3 at = obj->GetTransform().Position();
        if (k.climbs) {
            EXPECT_GT(at.z, 3.5f) << k.name;
            EXPECT_GT(at.y, 0.15f) << k.name << ": it is up on the obstacle";
        } else {
            EXPECT_LT(at.z, 3.f) << k.name << ": it is held at the foot";
            EXPECT_LT(at.y, 0.3f) << k.name;
        }
    }
}

TEST_F(MovementTest, GravityPullsItDownUnlessSwitchedOff) {
    CharacterLocomotion* c = Character("Jumper", {0, 3, 0});
    c->SetGravityEnabled(false);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(c->GetTransform().Position().y, 3.f);
    c->SetGravityEnabled(true);
    Seconds(0.2f);
    EXPECT_LT(c->GetTransform().Position().y, 2.9f);
    Seconds(2.f);
    EXPECT_NEAR(c->GetTransform().Position().y, 0.f, 0.03f) << "it lands on the floor";
    EXPECT_TRUE(c->IsGrounded());
}

TEST_F(MovementTest, TheDeathStartPresetHoldsItStillAndOthersAreRefused) {
    // Placed one unit up in the air, so that a fall would show as well as a walk.
    CharacterLocomotion* c = Character("Victim", {0, 1, 0});
    std::vector<std::pair<std::string, bool>> changes;
    c->onStateChanged.Add([&](const std::string& name, bool on) { changes.emplace_back(name, on); });
    c->SetMovementInput({1, 1});
    EXPECT_TRUE(c->SetState("DeathStart", true));
    EXPECT_TRUE(c->IsHeldStill());
    const Vector3 at = c->GetTransform().Position();
    // Turning while held still is dropped, not saved up for later; the yaw is read while the state
    // is still on.
    c->AddYaw(90.f);
    Seconds(1.f);
    EXPECT_EQ(c->GetTransform().Position(), at) << "no walking and no falling";
    EXPECT_NEAR(c->Yaw(), 0.f, 1e-3f) << "no turning";
    EXPECT_EQ(c->Velocity(), Vector3(0.f));

    c->SetState("DeathStart", false);
    Seconds(0.5f);
    EXPECT_NE(c->GetTransform().Position(), at);
    EXPECT_FALSE(c->SetState("NoSuchState", true));
    // The refused state returns false and also raises no notice.
    EXPECT_EQ(changes,
              (std::vector<std::pair<std::string, bool>>{{"DeathStart", true}, {"DeathStart", false}}));
}

TEST_F(MovementTest, ZeroInputThrottleAndDisablingStopTheMotor) {
    CharacterLocomotion* c = Character("Walker", {0, 0, 0});
    c->SetMovementInput({0, 1});
    Seconds(0.5f);
    c->ZeroMovementInput();
    Seconds(0.5f);
    // Taken once the character has had time to come to rest; the later checks in this test compare
    // against this z.
    const float z = c->GetTransform().Position().z;
    Seconds(0.5f);
    EXPECT_NEAR(c->GetTransform().Position().z, z, 1e-3f);

    c->SetMovementInput({0, 1});
    c->SetMotorThrottle(0.f);
    Seconds(0.5f);
    EXPECT_NEAR(c->GetTransform().Position().z, z, 1e-3f) << "no throttle, no motion";
    // Throttle is restored and the forward input is still set, so from here only the disabling can
    // keep the character in place.
    c->SetMotorThrottle(1.f);
    c->SetEnabled(false);
    Seconds(0.5f);
    EXPECT_NEAR(c->GetTransform().Position().z, z, 1e-3f) << "a disabled character does not move";
    EXPECT_EQ(c->Velocity(), Vector3(0.f));
}

TEST_F(MovementTest, SetPositionAndRotationTeleportsUprightWithItsEvent) {
    CharacterLocomotion* c = Character("Hider", {0, 0, 0});
    int calls = 0;
    bool snapped = false;
    c->onTeleport.Add([&](const Vector3& p, const Quaternion&, bool snap) {
        ++calls;
        snapped = snap;
        EXPECT_EQ(p, Vector3(5, 0, 5));
    });
    c->SetMovementInput({0, 1});
    Seconds(0.2f);
    // The rotation has pitch 30, yaw 90 and roll 10. Keeping pitch or roll would tip the capsule
    // over, so only the 90 survives.
    c->SetPositionAndRotation({5, 0, 5}, Euler(30, 90, 10), true, false, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(snapped);
    EXPECT_NEAR(c->Yaw(), 90.f, 1e-2f);
    EXPECT_NEAR(glm::dot(c->GetTransform().Up(), Up()), 1.f, 1e-4f) << "only the yaw is taken";
    EXPECT_EQ(c->Velocity(), Vector3(0.f));
    // With the flags off the character still moves but tells no one. A call here would also fail
    // the position check in the callback.
    c->SetPositionAndRotation({1, 0, 1}, Quaternion{1, 0, 0, 0}, false, false, false);
    EXPECT_EQ(calls, 1) << "no events asked";
}

TEST_F(MovementTest, MovementTypesAreChosenByIndexOrName) {
    CharacterLocomotion* c = Character("Walker", {0, 0, 0});
    std::vector<int> changes;
    c->onMovementTypeChanged.Add([&](int i) { changes.push_back(i); });
    EXPECT_EQ(c->MovementTypeIndex(), 0);
    EXPECT_TRUE(c->SetMovementType(1));
    EXPECT_FALSE(c->SetMovementType(7));
    EXPECT_TRUE(c->SetMovementType("ThirdPerson"));
    // Index 7 is refused without a notice. Choosing by name reports the index, so ThirdPerson
    // shows up as 0.
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
}

TEST_F(MovementTest, CharactersBlockEachOther) {
    CharacterLocomotion* a = Character("A", {0, 0, 0});
    Character("B", {0, 0, 3});
    a->SetMovementInput({0, 1});
    Seconds(2.f);
    // Two capsules of radius 0.35 touch at a distance of 0.7, so A stops at z 2.3 and B is not
    // pushed away.
    EXPECT_NEAR(a->GetTransform().Position().z, 3.f - 0.7f, 0.06f);
}

TEST_F(MovementTest, CharactersSpawnedOnTopOfEachOtherSeparateAndSettle) {
    // Bots can appear on one spawn point; they must part, not shove each other off the map.
    std::vector<CharacterLocomotion*> crowd{Character("A", {0, 0, 0}), Character("B", {0, 0, 0}),
                                            Character("C", {0.1f, 0, 0.05f})};
    Seconds(1.f);
    std::vector<Vector3> settled;
    for (auto* c : crowd)
        settled.push_back(c->GetTransform().Position());
    for (size_t i = 0; i < crowd.size(); ++i) {
        EXPECT_NEAR(settled[i].y, 0.f, 0.03f);
        // Compares each pair once, on the ground plane only. Touching capsules are 0.7 apart, and
        // 0.69 leaves a little slack.
        for (size_t j = i + 1; j < crowd.size(); ++j)
            EXPECT_GT(glm::length(Vector2(settled[i].x - settled[j].x, settled[i].z - settled[j].z)), 0.69f);
        EXPECT_LT(glm::length(settled[i]), 1.f);
    }
    // A second wait shows that the crowd is really at rest and not still drifting apart.
    Seconds(1.f);
    for (size_t i = 0; i < crowd.size(); ++i)
        EXPECT_LT(glm::length(crowd[i]->GetTransform().Position() - settled[i]), 1e-3f) << "they stay put";
}

TEST_F(MovementTest, ASceneSetsTheCharactersValues) {
    // The JSON library reads a braced list as an object when every element is a pair starting with
    // a string, and as an array otherwise. The extra brace level around single entries is what
    // makes them arrays of one; removing it changes the shape of the scene.
    Json scene = {{"objects",
                   {{{"name", "Bot"},
                     {"position", {2, 0, 2}},
                     {"components",
                      {{{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 2.0}, {"center", {0, 1, 0}}},
                       {{"type", "CharacterLocomotion"},
                        {"motorAcceleration", {2, 0, 6}},
                        {"stepOffset", 0.25},
                        {"movementTypes", {{{"name", "Walk"}}, {{"name", "Hide"}, {"speedMultiplier", 0}}}},
                        {"statePresets",
                         {{{"name", "DeathStart"}, {"holdStill", true}},
                          {{"name", "Slow"}, {"speedMultiplier", 0.5}}}}}}}}}}};
    world.Scenes().RegisterScene("Bots", scene);
    world.Scenes().LoadSceneNow("Bots");
    // The block is one unit thick around y -0.5, so its top is at y 0, where the bot stands.
    Block("Floor", {0, -0.5f, 0}, {60, 1, 60});
    auto* c = world.Find("Bot")->GetComponent<CharacterLocomotion>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->MotorAcceleration(), Vector3(2, 0, 6));
    EXPECT_FLOAT_EQ(c->Capsule()->Radius(), 0.4f);
    EXPECT_EQ(c->MovementTypes().size(), 2u);
    EXPECT_TRUE(c->SetState("Slow", true));
    c->SetMovementInput({0, 1});
    Seconds(1.f);
    // The scene's forward acceleration of 6 times the Slow preset's 0.5 gives 3, read after a
    // second so that the speed has settled.
    EXPECT_NEAR(c->Velocity().z, 3.f, 0.1f) << "6 m/s forward at half speed";
}

}  // namespace
