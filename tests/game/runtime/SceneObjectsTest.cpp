// The scene object components: doors that reverse, the mover, the scaler's clamp, the pose
// shuffle, the force field's 1/d push and the moving-object bool of the transform animator.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/runtime/scene/Doors.h"
#include "game/runtime/scene/ObjectLooks.h"
#include "game/runtime/scene/ObjectMotion.h"
#include "game/runtime/scene/ObjectSpawning.h"
#include "game/runtime/scene/SceneComponents.h"
#include "game/runtime/scene/StationMotion.h"
#include "engine/render/Renderer.h"
#include "tests/game/runtime/RuntimeTestWorld.h"

namespace {

// Checks scene components for doors, movers, scalers, fans, alarms and the like by building small
// hierarchies and wiring the components' fields by hand. A test calls a component, steps the world
// a counted number of frames, and reads back transforms, states, event counts or sound plays.
// Expected positions follow from speed times frames, so changing a speed, the frame step or a
// component default means working the numbers out again. Checks made with no frame in between
// require the effect to happen inside the call itself. One door is instead instantiated from JSON
// and driven through physics contacts, which covers the wiring that level data uses.
class SceneObjectsTest : public ::testing::Test {
protected:
    SceneObjectsTest() : world(runtimetest::TempWorldOptions("objects")), scope(world) {
        game::RegisterSceneComponents(world);
        engine::RegisterAnimTypes(world.Types());
        world.Scenes().RegisterScene("Test", [](engine::Scene&) {});
        world.Scenes().LoadSceneNow("Test");
    }
    // Frame counts stand for time at 1/60 s a frame, so 30 frames are half a second.
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            world.Frame(dt);
    }
    engine::World world;
    // Declared after the world it refers to, so that it is destroyed first.
    engine::World::Scope scope;
};

TEST_F(SceneObjectsTest, HingedDoorOpensInTwoSecondsAndReversesMidWay) {
    auto* frame = world.CreateObject("Door");
    auto* pivot = world.CreateObject("Pivot", &frame->GetTransform());
    auto* door = frame->AddComponent<game::Door>();
    door->_pivot.Reset(&pivot->GetTransform());
    // At 80 degrees a second the full swing of 160 takes two seconds, or 120 steps of 1.33
    // degrees.
    door->_openSpeed = 80.f;
    Frames(1);
    door->Open(true);
    door->Open(true);  // a second request while opening is ignored
    EXPECT_EQ(door->State(), game::BaseDoor::state::Opening);
    Frames(60);  // one second: half way
    // The call's own step plus 60 frames make 61 steps, about 81.3 degrees, which the tolerance of
    // 1.5 covers.
    EXPECT_NEAR(door->Angle(), 80.f, 1.5f);
    door->Open(false);  // reverses at once from where it is
    EXPECT_EQ(door->State(), game::BaseDoor::state::Closing);
    // From about 81 degrees, closing at 80 a second needs some 61 steps, so 70 frames are enough.
    // Starting from the full 160 would take about 120 and still be closing here.
    Frames(70);
    EXPECT_EQ(door->State(), game::BaseDoor::state::Closed);
    door->Open(true);  // the first step is taken at once: 2 s are the call and 119 frames
    // With the step taken in the call this makes 119 steps, about 158.7 degrees, so the door is
    // still opening. The next frame brings it to 160.
    Frames(118);
    EXPECT_EQ(door->State(), game::BaseDoor::state::Opening);
    Frames(1);
    EXPECT_EQ(door->State(), game::BaseDoor::state::Open);
    EXPECT_NEAR(pivot->GetTransform().LocalEulerAngles().y, 160.f, 0.1f);
}

// The close sound plays at the start of closing, or at the end with _playCloseAudioLast.
TEST_F(SceneObjectsTest, SlidingDoorPlaysItsCloseSoundFirstOrLast) {
    // Both rounds run in one world and the first door stays in it, so each round works through its
    // own pointers and never looks a door up by name.
    for (bool last : {false, true}) {
        auto* frame = world.CreateObject("Door");
        auto* pivot = world.CreateObject("Pivot", &frame->GetTransform());
        auto* source = frame->AddComponent<engine::AudioSource>();
        auto* door = frame->AddComponent<game::SlidingDoor>();
        door->_pivot.Reset(&pivot->GetTransform());
        door->_playCloseAudioLast = last;
        door->_openSpeed = 2.f;
        Frames(1);
        door->Open(true);
        Frames(40);
        ASSERT_EQ(door->State(), game::BaseDoor::state::Open);
        EXPECT_FLOAT_EQ(pivot->GetTransform().LocalPosition().y, 1.f);  // placed exactly on arrival
        // Taken once the door is open, so sounds made while opening do not count.
        const auto playsBefore = source->PlayCount();
        door->Open(false);
        // No frame has passed since the call, so a close sound that comes first must start inside
        // Open itself.
        EXPECT_EQ(source->PlayCount(), playsBefore + (last ? 0 : 1));
        Frames(40);
        EXPECT_EQ(door->State(), game::BaseDoor::state::Closed);
        // Exactly one more play in either mode: the flag moves the sound and must not double or
        // drop it.
        EXPECT_EQ(source->PlayCount(), playsBefore + 1);
    }
}

TEST_F(SceneObjectsTest, MoverTurnsBackOnlyWhenReset) {
    auto* root = world.CreateObject("Mover");
    auto* start = world.CreateObject("Start");
    auto* end = world.CreateObject("End");
    end->GetTransform().SetPosition({4.f, 0.f, 0.f});
    auto* mover = root->AddComponent<game::ObjectMover>();
    mover->_movable.Reset(&root->GetTransform());
    mover->_start.Reset(&start->GetTransform());
    mover->_end.Reset(&end->GetTransform());
    mover->_speed = 2.f;
    int reachedEnd = 0;
    mover->_onReachEnd.AddListener([&] { ++reachedEnd; });
    mover->MoveToEnd();
    // At 2 units a second the mover is near x = 1 after 30 frames and near 1.33 after 40. Had the
    // unforced MoveToStart been obeyed, it would be back near 0.67, below the 1.2 checked.
    Frames(30);
    mover->MoveToStart();  // running: ignored
    Frames(10);
    EXPECT_GT(root->GetTransform().Position().x, 1.2f);
    // The reset flag turns a running move round from where it is: ten frames back from 1.33 lead
    // to about 1.
    mover->MoveToStart(true);
    Frames(10);
    EXPECT_LT(root->GetTransform().Position().x, 1.2f);
    mover->MoveToEnd(true);  // turns back again
    // 150 frames allow 5 units of travel for the 3 or so that remain. The event must fire once,
    // since the first run was cut short before the end, and the final position must equal the end
    // exactly.
    Frames(150);
    EXPECT_EQ(reachedEnd, 1);
    EXPECT_EQ(root->GetTransform().Position(), end->GetTransform().Position());
    EXPECT_FALSE(mover->_running);
}

TEST_F(SceneObjectsTest, ScalerClampsAndGrowsAlongItsDirection) {
    auto* root = world.CreateObject("Scaler");
    auto* pivot = world.CreateObject("Pivot");
    auto* scaler = root->AddComponent<game::ObjectScaler>();
    scaler->_pivot.Reset(&pivot->GetTransform());
    // Starts outside the clamped range of 0 to 1, so an event that is never raised fails the
    // check.
    float raised = -1.f;
    scaler->_onScale.AddListener([&](float v) { raised = v; });
    scaler->Scale(1.5f);
    EXPECT_FLOAT_EQ(raised, 1.f);
    // An input of 1.5 is clamped to 1 and added along the default direction, up: y goes from 1 to
    // 2 while x and z stay at 1.
    EXPECT_EQ(pivot->GetTransform().LocalScale(), (engine::Vector3{1.f, 2.f, 1.f}));
    scaler->Scale(-2.f);
    EXPECT_FLOAT_EQ(raised, 0.f);
}

TEST_F(SceneObjectsTest, RandomizerGivesEveryElementADifferentRecordedPose) {
    auto* root = world.CreateObject("Shelf");
    auto* randomizer = root->AddComponent<game::HierarchyRandomizer>();
    randomizer->_elements.emplace_back(&root->GetTransform());  // its own transform is left out
    for (int i = 0; i < 3; ++i) {
        auto* e = world.CreateObject("Box", &root->GetTransform());
        e->GetTransform().SetLocalPosition({float(i), 0.f, 0.f});
        randomizer->_elements.emplace_back(&e->GetTransform());
    }
    // Repeated rounds show that the recorded poses are dealt out again without loss. Two boxes
    // sharing a pose would collapse in the set and leave fewer than three values.
    for (int round = 0; round < 5; ++round) {
        randomizer->Randomize();
        std::set<float> xs;
        // Starts at 1 because element 0 is the shelf itself, which must stay where it is.
        for (size_t i = 1; i < randomizer->_elements.size(); ++i)
            xs.insert(randomizer->_elements[i]->LocalPosition().x);
        EXPECT_EQ(xs, (std::set<float>{0.f, 1.f, 2.f}));
        EXPECT_EQ(root->GetTransform().LocalPosition(), engine::Vector3{0.f});
    }
}

// The field sits at the origin with force 10: distance 2 gives 10 / 2 = 5 and distance 4 gives
// 2.5. An inverse-square law would give 2.5 and 0.625.
TEST_F(SceneObjectsTest, ForceFieldPushesAwayWithOneOverDistance) {
    auto* field = world.CreateObject("Field")->AddComponent<game::ForceField>();
    field->_force = 10.f;
    const engine::Vector3 push = field->ForceAt({0.f, 0.f, 2.f});
    EXPECT_NEAR(push.z, 5.f, 1e-5f);
    EXPECT_NEAR(glm::length(field->ForceAt({0.f, 4.f, 0.f})), 2.5f, 1e-5f);
}

TEST_F(SceneObjectsTest, TransformAnimatorSetsTheBoolWhileMoving) {
    auto* body = world.CreateObject("Body");
    auto* animator = body->AddComponent<engine::Animator>();
    auto* ta = body->AddComponent<game::TransformAnimator>();
    Frames(1);
    body->GetTransform().Translate({0.05f, 0.f, 0.f});
    Frames(1);
    // The value is three times the distance moved in the frame, 0.05 * 3, and not the 3 units a
    // second that 0.05 in 1/60 s amounts to.
    EXPECT_NEAR(ta->_velocity, 0.15f, 1e-3f);
    EXPECT_TRUE(animator->GetBool("Speed"));
    // A single frame without movement is enough to clear the bool.
    Frames(1);
    EXPECT_FALSE(animator->GetBool("Speed"));
}

// A station door as the level generator writes it: a sensor whose first entry opens the door
// and whose last exit closes it, and a panel that gets its collider on the first frame and, having
// no body, never counts as someone at the door.
TEST_F(SceneObjectsTest, StationDoorOpensForWhoeverWalksUpAndClosesBehindThem) {
    // The fixture registers neither physics nor audio types. Both calls come before the definition
    // is instantiated, because it names its colliders and its audio source by type.
    engine::InstallPhysics(world);
    engine::RegisterAudioTypes(world);
    // The sensor is 5 deep and centred on the door, so it reaches 2.5 to either side: the walker
    // is outside at z = -10 and 10, and inside at -1.5.
    const engine::Json door = engine::Json::parse(R"({
      "name": "Door",
      "components": [
        {"type": "AudioSource"},
        {"type": "SlidingDoor", "_pivot": "/Door/Pivot", "_openSpeed": 6.0,
         "_openPosition": [3.0, 0.0, 0.0], "_openAudio": "OpenTask", "_closeAudio": "CloseTask"}],
      "children": [
        {"name": "Pivot", "children": [
          {"name": "Panel", "position": [0, 1.25, 0], "scale": [3, 2.5, 0.15]}]},
        {"name": "Sensor", "position": [0, 1.25, 0], "components": [
          {"type": "BoxCollider", "isTrigger": true, "size": [3, 2.5, 5]},
          {"type": "ContactEvent", "_autoSnap": false, "_accumulative": true,
           "_onContact": [{"target": "/Door", "component": "SlidingDoor", "method": "Open", "argument": true}],
           "_onExitContact": [{"target": "/Door", "component": "SlidingDoor", "method": "Open", "argument": false}]}]}
      ]})");
    engine::GameObject* root = world.InstantiateDefinition(door, world.Scenes().GetActiveScene());
    ASSERT_NE(root, nullptr);
    auto* sliding = root->GetComponent<game::SlidingDoor>();
    ASSERT_NE(sliding, nullptr);
    auto* walker = world.CreateObject("Walker");
    walker->GetTransform().SetPosition({0.f, 1.f, -10.f});
    walker->AddComponent<engine::SphereCollider>();
    // The body is what makes the walker count as a contact; kinematic, it stays where the test
    // puts it instead of falling.
    walker->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    Frames(5);
    EXPECT_NE(root->GetTransform().Find("Pivot/Panel")->GetGameObject().GetComponent<engine::BoxCollider>(),
              nullptr);
    EXPECT_EQ(sliding->State(), game::BaseDoor::state::Closed);  // the panel alone opens nothing
    walker->GetTransform().SetPosition({0.f, 1.f, -1.5f});
    // The 3 units at speed 6 take half a second, 30 frames, which leaves ten for the sensor to
    // notice the walker.
    Frames(40);
    EXPECT_EQ(sliding->State(), game::BaseDoor::state::Open);
    walker->GetTransform().SetPosition({0.f, 1.f, 10.f});
    Frames(40);
    EXPECT_EQ(sliding->State(), game::BaseDoor::state::Closed);
}

}  // namespace

namespace {

// Adds nothing to the base fixture; the separate name makes these tests a suite of their own that
// can be filtered.
class StationMotionTest : public SceneObjectsTest {};

TEST_F(StationMotionTest, AFanWindsDownAfterStopAndUpAgainAfterRun) {
    auto* fan = world.CreateObject("Rotor")->AddComponent<game::Spinner>();
    fan->_speed = 200.f;
    // Stopping from 200 over one second loses 3.33 a frame: 100 is left after 30 frames, and the
    // tolerance of 5 covers a frame either way. After 70 frames the speed must be exactly 0, not a
    // small remainder that keeps the rotor creeping.
    fan->_spinUp = 1.f;
    Frames(2);
    EXPECT_FLOAT_EQ(fan->CurrentSpeed(), 200.f) << "a running fan starts at speed";
    fan->Stop();
    Frames(30);
    EXPECT_NEAR(fan->CurrentSpeed(), 100.f, 5.f);
    Frames(40);
    EXPECT_EQ(fan->CurrentSpeed(), 0.f);
    const engine::Quaternion still = fan->GetTransform().LocalRotation();
    Frames(5);
    EXPECT_EQ(fan->GetTransform().LocalRotation(), still);
    fan->Run();
    Frames(30);
    EXPECT_NEAR(fan->CurrentSpeed(), 100.f, 5.f);
}

TEST_F(StationMotionTest, AlarmPulsesItsOwnLampsAndLeavesTheSharedMaterialAlone) {
    auto shared = std::make_shared<engine::Material>("AlarmLamp");
    auto* alarmObject = world.CreateObject("Alarm");
    std::vector<engine::MeshRenderer*> lamps;
    for (int i = 0; i < 2; ++i) {
        auto* lamp = world.CreateObject("Lamp", &alarmObject->GetTransform());
        lamps.push_back(lamp->AddComponent<engine::MeshRenderer>());
        lamps.back()->SetSharedMaterial(shared);
    }
    // Added after the lamps, so they are already its children when the component comes to life.
    auto* alarm = alarmObject->AddComponent<game::AlarmLights>();
    Frames(1);
    EXPECT_FALSE(lamps[0]->GetGameObject().ActiveSelf()) << "hidden until a sabotage";
    alarm->Run();
    EXPECT_TRUE(lamps[1]->GetGameObject().ActiveSelf());
    ASSERT_NE(lamps[0]->SharedMaterial(), shared);
    EXPECT_EQ(lamps[0]->SharedMaterial(), lamps[1]->SharedMaterial()) << "the lamps flash together";
    // The phase of the pulse is not fixed, so the peak over a second is tested and not the colour
    // at a given frame.
    float brightest = 0.f;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        brightest = std::max(brightest, lamps[0]->SharedMaterial()->GetColor("_EmissionColor").r);
    }
    EXPECT_GT(brightest, 0.9f);
    // The material the lamps began with must still be black, or other objects using it would flash
    // too.
    EXPECT_EQ(shared->GetColor("_EmissionColor"), engine::Color(0.f, 0.f, 0.f, 1.f));
    alarm->Stop();
    EXPECT_FALSE(lamps[0]->GetGameObject().ActiveSelf());
}

// A ghost's whisper is heard only where the ghost is drawn: the living, who do not see it, never
// hear it; a seen ghost whispers at once and then now and then, never every frame.
TEST_F(StationMotionTest, AGhostWhispersOnlyWhileThisMachineSeesIt) {
    auto* ghost = world.CreateObject("Ghost");
    auto* body = world.CreateObject("Body", &ghost->GetTransform())->AddComponent<engine::MeshRenderer>();
    auto* voice = ghost->AddComponent<engine::AudioSource>();
    voice->SetClip(std::make_shared<engine::AudioClip>());
    ghost->AddComponent<game::WhisperWhileSeen>()->_interval = 2.f;
    // Disabled before the first frame, so the ghost is unseen from the start; the enabled state of
    // this child renderer is what counts as being seen.
    body->SetEnabled(false);
    Frames(600);
    EXPECT_EQ(voice->PlayCount(), 0) << "unseen, unheard";
    body->SetEnabled(true);
    // Half a second is shorter than the smallest gap of 1.3 s, so only the opening whisper fits.
    Frames(30);
    EXPECT_EQ(voice->PlayCount(), 1) << "the first whisper as it is seen";
    Frames(600);  // ten seconds at 1.3 to 2.7 s apart
    // Since the body appeared 10.5 s have passed. Gaps of 2.7 s fit three more whispers after the
    // first, and gaps of 1.3 s fit eight, hence 4 to 9.
    EXPECT_GE(voice->PlayCount(), 4);
    EXPECT_LE(voice->PlayCount(), 9);
    const int heard = voice->PlayCount();
    body->SetEnabled(false);
    Frames(600);
    EXPECT_EQ(voice->PlayCount(), heard);
}

}  // namespace
