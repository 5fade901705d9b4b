// The character animator: states, cross-fades, bool parameters and the two update modes,
// checked on a small primitive body in a real world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Each test gets a fresh fixture and so a fresh world, which owns everything the raw pointers
// refer to; they hold good for as long as the test destroys nothing. No head is created, which
// lets a test see what a missing part does.
struct AnimatorFixture : ::testing::Test {
    World world;
    GameObject* root = nullptr;
    Transform* body = nullptr;
    Transform* leftLeg = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        // The name has to be registered before it can be loaded. The builder is empty because
        // SetUp makes the objects itself.
        world.Scenes().RegisterScene("Test", [](Scene&) {});
        world.Scenes().LoadSceneNow("Test");
        root = world.CreateObject("Avatar");
        GameObject* b = world.CreateObject("Body", &root->GetTransform());
        // This height of 1 is the rest position that later checks compare against, so moving it
        // breaks them.
        b->GetTransform().SetLocalPosition({0.f, 1.f, 0.f});
        body = &b->GetTransform();
        leftLeg = &world.CreateObject("LeftLeg", body)->GetTransform();
        leftLeg->SetLocalPosition({-0.2f, -0.5f, 0.f});
        world.CreateObject("RightLeg", body);
        // Added last, when the body and legs already exist under the root for it to find.
        animator = root->AddComponent<Animator>();
    }
    // Runs `seconds` of frames of 1/60 s.
    void Run(float seconds) {
        // Rounded, not truncated: 0.3f * 60.f may land just under 18, and a plain cast would then
        // run 17 frames.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60.f)); i < n; ++i)
            world.Frame(1.f / 60.f);
    }
    // Wrapped so that a swing just below zero compares as close to 0 even if the Euler angle is
    // reported close to 360.
    float LegSwing() const { return WrapAngle(leftLeg->LocalEulerAngles().x); }
};

TEST_F(AnimatorFixture, StartsInTheDefaultStateWithPartsFound) {
    EXPECT_EQ(animator->CurrentState(), "Idle");
    EXPECT_EQ(animator->Part(BodyPart::Body), body);
    EXPECT_EQ(animator->Part(BodyPart::LeftLeg), leftLeg);
    EXPECT_EQ(animator->Part(BodyPart::Head), nullptr);  // a missing part is simply not posed
    Run(0.5f);
    // Idle breathes: the body stays near its rest height and the legs stand still.
    EXPECT_NEAR(body->LocalPosition().y, 1.f, animator->bobHeight_ + 1e-4f);
    EXPECT_NEAR(LegSwing(), 0.f, 1e-3f);
}

TEST_F(AnimatorFixture, MovingBoolWalksAndStopping) {
    EXPECT_FALSE(animator->GetBool("Moving"));
    animator->SetBool("Moving", true);
    EXPECT_TRUE(animator->GetBool("Moving"));
    // The hash of a name must reach the same parameter as the name itself.
    EXPECT_TRUE(animator->GetBool(Animator::StringToHash("Moving")));
    // One frame is enough to act on the bool. The target state is current from the start of the
    // fade, so the name reads Walk while the blend is still running.
    world.Frame(1.f / 60.f);
    EXPECT_EQ(animator->CurrentState(), "Walk");
    EXPECT_TRUE(animator->IsInTransition());
    // The leg passes through zero on each swing, so a single sample proves nothing. The largest
    // swing over 60 frames is kept, and 80% of the full angle is enough because the samples need
    // not hit the peak.
    float maxSwing = 0.f;
    for (int i = 0; i < 60; ++i) {
        world.Frame(1.f / 60.f);
        maxSwing = std::max(maxSwing, std::abs(LegSwing()));
    }
    EXPECT_GT(maxSwing, 0.8f * animator->swingAngle_);
    animator->SetBool("Moving", false);
    Run(0.5f);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    EXPECT_NEAR(LegSwing(), 0.f, 1e-3f);
}

TEST_F(AnimatorFixture, CrossFadeBlendsFromTheShownPose) {
    animator->Play("Kill");
    Run(1.f);  // lunge complete: the body is forward by the lunge distance
    EXPECT_NEAR(body->LocalPosition().z, animator->lungeDistance_, 1e-3f);

    animator->CrossFade("Idle", 0.1f);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    EXPECT_TRUE(animator->IsInTransition());
    // One long frame puts the fade at a known point: 0.05 of 0.1 s is a weight of one half. The
    // tolerance leaves room for Idle's own small motion.
    world.Frame(0.05f);  // half-way: half of the lunge is left
    EXPECT_NEAR(body->LocalPosition().z, 0.5f * animator->lungeDistance_, 0.02f);
    // 0.05 + 0.06 = 0.11 s, clearly past the 0.1 s fade, so the check doesn't hang on float
    // equality at its very end.
    world.Frame(0.06f);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_NEAR(body->LocalPosition().z, 0.f, 1e-4f);
}

TEST_F(AnimatorFixture, PlayJumpsAtOnceAndUnknownStatesAreIgnored) {
    animator->Play("Death");
    EXPECT_FALSE(animator->IsInTransition());
    std::string warned;
    // The handler writes to a local string while the world outlives this test body, so it has to
    // be removed before the end. EXPECT, unlike ASSERT, carries on after a failure and still
    // reaches the removal.
    auto sub = world.Logger().OnLine.Add([&](LogLevel, const std::string& line) { warned = line; });
    animator->CrossFade("Dance", 0.2f);
    EXPECT_EQ(animator->CurrentState(), "Death");
    EXPECT_NE(warned.find("no state named 'Dance'"), std::string::npos);
    world.Logger().OnLine.Remove(sub);
}

TEST_F(AnimatorFixture, PhysicsModeStepsOnlyInFixedSteps) {
    world.Time().SetFixedDeltaTime(0.02f);
    animator->SetUpdateMode(AnimatorUpdateMode::AnimatePhysics);
    animator->Play("Kill");
    // 0.01 s is less than one step of 0.02 s, so it is only carried over. With the next frame's
    // 0.03 s it makes 0.04 s, exactly two steps.
    world.Frame(0.01f);  // no fixed step yet
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.f);
    world.Frame(0.03f);  // two fixed steps
    EXPECT_NEAR(animator->StateTime(), 0.04f, 1e-5f);

    animator->SetUpdateMode(AnimatorUpdateMode::Normal);
    // Normal mode adds the frame's own time, and the switch keeps the time already reached: 0.04 +
    // 0.01 = 0.05.
    world.Frame(0.01f);
    EXPECT_NEAR(animator->StateTime(), 0.05f, 1e-5f);
}

TEST_F(AnimatorFixture, DisablingReturnsTheBodyToRest) {
    animator->Play("Swallow");
    Run(0.3f);
    // Shows that the pose really has left rest; otherwise the checks after disabling would pass
    // without proving anything.
    EXPECT_NE(body->LocalScale().y, 1.f);
    // No frame runs after this, so disabling itself must restore the pose. The comparisons are
    // exact, and the position is the one given in SetUp, not the origin.
    animator->SetEnabled(false);
    EXPECT_EQ(body->LocalScale(), Vector3(1.f));
    EXPECT_EQ(body->LocalPosition(), Vector3(0.f, 1.f, 0.f));
}

TEST(AnimatorParts, ShortPartNamesArePosedToo) {
    World world;
    world.Scenes().RegisterScene("Test", [](Scene&) {});
    world.Scenes().LoadSceneNow("Test");
    GameObject* root = world.CreateObject("Crewmate");
    // The parts hang directly under the root here, with no body between, and LegL and Visor must
    // be taken for the left leg and the head.
    Transform* legL = &world.CreateObject("LegL", &root->GetTransform())->GetTransform();
    Transform* visor = &world.CreateObject("Visor", &root->GetTransform())->GetTransform();
    auto* a = root->AddComponent<Animator>();
    EXPECT_EQ(a->Part(BodyPart::LeftLeg), legL);
    EXPECT_EQ(a->Part(BodyPart::Head), visor);
    a->SetBool("Moving", true);
    for (int i = 0; i < 20; ++i)
        world.Frame(1.f / 60.f);
    EXPECT_GT(std::abs(WrapAngle(legL->LocalEulerAngles().x)), 1.f);
}

TEST(AnimatorRegistration, BuildsFromSceneData) {
    World world;
    // The type name in the JSON can be resolved only once the types are registered, so this comes
    // before the load.
    RegisterAnimTypes(world.Types());
    world.Scenes().RegisterScene("Data", Json::parse(R"({"name": "Data", "objects": [
        {"name": "Crew", "components": [{"type": "Animator", "_defaultState": "Ghost", "_updateMode": 1,
                                         "_walkParameter": "Speed"}],
         "children": [{"name": "Body"}]}]})"));
    ASSERT_NE(world.Scenes().LoadSceneNow("Data"), nullptr);
    auto* a = world.FindObjectOfType<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->CurrentState(), "Ghost");
    EXPECT_EQ(a->UpdateMode(), AnimatorUpdateMode::AnimatePhysics);
    EXPECT_EQ(a->walkParameter_, "Speed");
}

}  // namespace

namespace {

// Squash and stretch: the body changes shape at the beats of each motion and never its volume.
TEST(AnimPoses, SquashAndStretchAtTheBeatsKeepTheBodysVolume) {
    PoseTuning k;
    struct Beat {
        const char* state;
        float time;
        int axis;      // 1 up, 2 forward
        int stretch;   // +1 longer along the axis, -1 squashed, 0 back to rest
    };
    // Most times are fractions of the tuning's rates and durations, so a changed rate moves the
    // sampled moment along with the motion. The Death times are plain seconds and have to be
    // adjusted by hand if that motion changes.
    const Beat beats[] = {
        {"Walk", 0.f, 1, -1},                              // a foot lands
        {"Walk", 0.25f / k.walkRate, 1, +1},               // the top of the step
        {"Idle", 0.25f / k.bobRate, 1, +1},                // the in-breath
        {"Idle", 0.75f / k.bobRate, 1, -1},                // the out-breath
        {"Kill", 0.5f * k.lungeTime, 2, +1},               // the lunge in mid-flight
        {"Kill", k.lungeTime, 2, 0},                       // landed on the victim
        {"Death", 0.505f, 1, -1},                          // the thump on the floor
        {"Death", 3.f, 1, 0},                              // the body lies still
    };
    for (const Beat& b : beats) {
        SCOPED_TRACE(std::string(b.state) + " at " + std::to_string(b.time));
        BodyPose pose;
        ASSERT_TRUE(EvaluatePose(b.state, b.time, k, pose));
        Vector3 s = pose[static_cast<size_t>(BodyPart::Body)].scale;
        // A stretch along one axis must be paid for by the others: 1.1 along needs about 0.953 on
        // each of the other two, as 1.1 * 0.953 * 0.953 is about 1.
        EXPECT_NEAR(s.x * s.y * s.z, 1.f, 1e-3f) << "volume kept";
        float along = s[b.axis];
        // The 2% margins keep a real stretch or squash well apart from rest, which must be within
        // 0.1%.
        if (b.stretch > 0) { EXPECT_GT(along, 1.02f); }
        if (b.stretch < 0) { EXPECT_LT(along, 0.98f); }
        if (b.stretch == 0) { EXPECT_NEAR(along, 1.f, 1e-3f); }
    }
}

}  // namespace
