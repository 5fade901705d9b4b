/*
 * Exercises abilities, object detection, the input handler and the camera on a character in a
 * small physics world. Abilities sit on a child object of the character and find it from there;
 * the tests start them directly or through keys from a fake input source. Delays and detection
 * advance on fixed steps of 0.02 s, so most checks come a counted number of Step calls after a
 * request. Small recording types and callbacks collect what happened, to be compared as whole
 * lists.
 */
#include <map>
#include <set>
#include <string>

#include "LocomotionFixture.h"

using namespace engine;
using locomotiontest::LocomotionFixture;

namespace {

// Counts its starts and stops, and can be told to refuse. startedAt takes the fixed clock, the
// same one the test reads when it asks, so the difference is the real delay.
struct CountingAbility : CharacterAbility {
    int starts = 0, stops = 0;
    double startedAt = -1;
    bool allowed = true;
    bool CanStartAbility() override { return allowed; }
    void OnAbilityStart() override {
        ++starts;
        startedAt = GetWorld().Time().FixedTime();
    }
    void OnAbilityStop() override { ++stops; }
};

// A station that takes part when it is idle.
struct Station : Component, IInteractable {
    bool idle = true;
    std::vector<std::string> users;
    bool CanInteract(GameObject&) override { return idle; }
    // Records the name it is handed, which shows that the station receives the character and not
    // the child object holding the ability.
    void Interact(GameObject& character) override { users.push_back(character.Name()); }
};

// An input source the tests set by hand. GetKey forwards to GetKeyDown, so a key in down reads as
// freshly pressed on each poll until it is removed.
struct FakeInput : IInputSource {
    Vector2 move{0.f}, look{0.f};
    std::set<std::string> down;
    Vector2 MoveVector() const override { return move; }
    Vector2 LookDelta() const override { return look; }
    bool GetKeyDown(std::string_view key) const override { return down.count(std::string(key)) > 0; }
    bool GetKey(std::string_view key) const override { return GetKeyDown(key); }
};

struct AbilityTest : LocomotionFixture {
    CharacterLocomotion* character = nullptr;
    GameObject* abilities = nullptr;  // the child that holds the abilities and their trigger
    void SetUp() override {
        LocomotionFixture::SetUp();
        character = Character("Player", {0, 0, 0});
        abilities = world.CreateObject("Abilities", &character->GetTransform());
        // Raised one unit so that detection works from the middle of the body instead of the feet.
        abilities->GetTransform().SetLocalPosition({0, 1, 0});
    }
};

TEST_F(AbilityTest, StartAndStopTakeEffectAfterTheirDelayOnTheFixedSteps) {
    auto* ability = abilities->AddComponent<CountingAbility>();
    ability->SetStartDelay(0.1f);
    ability->SetStopDelay(0.04f);
    Step();
    const double asked = world.Time().FixedTime();
    ability->StartAbility();
    ability->StartAbility();  // a second ask while starting changes nothing
    EXPECT_TRUE(ability->IsStarting());
    // The 0.1 s delay is five steps of 0.02 s: after four it still waits, and the fifth starts it.
    Step(4);
    EXPECT_FALSE(ability->IsActive()) << "0.08 s later it is still waiting";
    Step();
    EXPECT_TRUE(ability->IsActive());
    EXPECT_EQ(ability->starts, 1);
    EXPECT_NEAR(ability->startedAt - asked, 0.1, 1e-6);

    ability->StopAbility();
    // The 0.04 s stop delay is two steps, so the ability is still active after the first and ends
    // on the second.
    Step();
    EXPECT_TRUE(ability->IsActive());
    Step();
    EXPECT_FALSE(ability->IsActive());
    EXPECT_EQ(ability->stops, 1);

    // A stop while starting cancels the start; a refused start never happens.
    ability->StartAbility();
    ability->StopAbility();
    // Ten steps are 0.2 s, twice the start delay, so a start that was only postponed would show up
    // here.
    Step(10);
    EXPECT_EQ(ability->starts, 1);
    ability->allowed = false;
    ability->StartAbility();
    Step(10);
    EXPECT_FALSE(ability->IsActive());
    EXPECT_EQ(ability->starts, 1);
}

TEST_F(AbilityTest, StopAllAbilitiesAndTeleportingCanStopThem) {
    auto* a = abilities->AddComponent<CountingAbility>();
    auto* b = abilities->AddComponent<CountingAbility>();
    // With no delay the start takes effect inside StartAbility, so both are active before any step
    // runs.
    a->SetStartDelay(0.f);
    b->SetStartDelay(0.f);
    a->StartAbility();
    b->StartAbility();
    EXPECT_TRUE(a->IsActive() && b->IsActive());
    EXPECT_EQ(character->Abilities().size(), 2u);
    EXPECT_EQ(character->GetAbility<CountingAbility>(), a);
    // The teleport is also asked to stop abilities; the result is checked after two steps, not at
    // once.
    character->SetPositionAndRotation({1, 0, 1}, Quaternion{1, 0, 0, 0}, true, true, true);
    Step(2);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
}

TEST_F(AbilityTest, TheInteractAbilityFindsAWillingTargetAndUsesIt) {
    auto* interact = abilities->AddComponent<InteractAbility>();
    std::vector<std::string> used;
    interact->onInteracted.Add([&](GameObject& target) { used.push_back(target.Name()); });

    // The console's near face is at z 2.5, too far from the character at z 0 until it has walked
    // closer.
    BoxCollider* console = Block("Console", {0, 0.5f, 3}, {1, 1, 1});
    auto* station = console->GetGameObject().AddComponent<Station>();
    Block("Crate", {-1.5f, 0.5f, 0}, {0.5f, 1, 0.5f});  // near, but not interactable
    Step();
    EXPECT_EQ(interact->DetectedObject(), nullptr) << "the console is out of reach";
    EXPECT_FALSE(interact->CanStartAbility());

    character->SetMovementInput({0, 1});
    Seconds(0.5f);
    character->ZeroMovementInput();
    Step(5);
    ASSERT_EQ(interact->DetectedObject(), &console->GetGameObject());
    EXPECT_EQ(interact->DetectedObjects().size(), 1u) << "the crate has no interactable";

    station->idle = false;
    interact->StartAbility();
    Step(3);
    EXPECT_TRUE(station->users.empty()) << "a busy station is not used";

    // No step runs between turning idle and the new start, so a refusal remembered from the busy
    // spell would fail the checks below.
    station->idle = true;
    interact->StartAbility();
    Step();
    // The two lists look from opposite sides: the station is told who used it, the callback is
    // told what was used.
    EXPECT_EQ(station->users, (std::vector<std::string>{"Player"}));
    EXPECT_EQ(used, (std::vector<std::string>{"Console"}));
    EXPECT_FALSE(interact->IsActive()) << "one use per start";

    character->SetPositionAndRotation({0, 0, -10}, Quaternion{1, 0, 0, 0});
    Step();
    EXPECT_EQ(interact->DetectedObject(), nullptr) << "walking away loses the target";
}

// Three blocks stand equally near, and each tests one rule: Locker1 passes, Shelf fails on its
// name, Locker2 fails on its layer.
TEST_F(AbilityTest, ADerivedDetectorDecidesWhichObjectsCount) {
    struct LockerFinder : DetectObjectAbility {
        std::vector<std::string> lost;
        bool ValidateDetectedObject(GameObject& object) override {
            // The base check still runs first; the name only narrows what it accepts.
            return DetectObjectAbility::ValidateDetectedObject(object) && object.Name().starts_with("Locker");
        }
        void OnDetectedObjectLeft(GameObject& object) override { lost.push_back(object.Name()); }
    };
    auto* finder = abilities->AddComponent<LockerFinder>();
    // The mask is bit 0 plus bit 3, that is 1 + 8 = 9. Layer 5 would need bit value 32.
    finder->SetDetectionLayers(1u << 0 | 1u << 3);
    Block("Locker1", {0.8f, 1, 0}, {0.5f, 2, 0.5f});
    Block("Shelf", {-0.8f, 1, 0}, {0.5f, 2, 0.5f});
    BoxCollider* hidden = Block("Locker2", {0, 1, 0.8f}, {0.5f, 2, 0.5f});
    hidden->GetGameObject().SetLayer(5);  // not in the mask
    Step();
    ASSERT_EQ(finder->DetectedObjects().size(), 1u);
    EXPECT_EQ(finder->DetectedObject()->Name(), "Locker1");
    EXPECT_TRUE(finder->CanStartAbility());
    world.Find("Locker1")->SetActive(false);
    // Checked without a step in between: deactivating an object must report it as lost at once, so
    // that no ability keeps a target that is switched off.
    EXPECT_EQ(finder->lost, (std::vector<std::string>{"Locker1"}));
    EXPECT_EQ(finder->DetectedObject(), nullptr);
}

TEST_F(AbilityTest, TheInputHandlerFeedsMovementLookAndAbilityKeys) {
    FakeInput input;
    // The registry holds the address of a local, while the world belongs to the fixture and
    // outlives it. The Clear at the end must therefore run before input goes out of scope; a fatal
    // check that returns early would skip it.
    world.Registry().Set<IInputSource>(&input);
    auto* handler = character->GetGameObject().AddComponent<CharacterInputHandler>();
    auto* ability = abilities->AddComponent<CountingAbility>();
    ability->SetInputKey("E");

    input.move = {0, 1};
    // A look of 90 is given for one step only and then zeroed, otherwise the character would go on
    // turning. Facing +Z, a right turn points it at +X, which is why x is checked.
    input.look = {90, 0};
    Step();
    EXPECT_EQ(character->MovementInput(), Vector2(0, 1));
    input.look = {0, 0};
    Seconds(0.5f);
    EXPECT_GT(character->GetTransform().Position().x, 0.5f) << "turned right by the look, then walked";

    // The key is down for a single step, because each step that sees it counts as a press and
    // would toggle the ability again. The two steps after it leave time for the start.
    input.down.insert("E");
    Step();
    input.down.clear();
    Step(2);
    EXPECT_TRUE(ability->IsActive());
    input.down.insert("E");
    Step();
    input.down.clear();
    Step(2);
    EXPECT_FALSE(ability->IsActive()) << "the key toggles";

    handler->SetEnabled(false);
    // Read straight after disabling, so the input has to be cleared by the disabling itself and
    // not by a later step.
    EXPECT_EQ(character->MovementInput(), Vector2(0.f)) << "a disabled handler leaves the character standing";
    world.Registry().Clear<IInputSource>();
}

TEST_F(AbilityTest, TheInputHandlerFindsACameraThatAppearsAfterItLookedForNone) {
    // The handler remembers that the world had no camera controller, and looks again when one
    // is enabled later (a level's camera) or when the one it held goes away.
    FakeInput input;
    world.Registry().Set<IInputSource>(&input);
    character->GetGameObject().AddComponent<CharacterInputHandler>();
    input.look = {0, 10};
    // These steps run with no camera, so the handler has already looked and found nothing when the
    // first one appears.
    Step(3);

    auto makeCamera = [&](const char* name) {
        auto* camera = world.CreateObject(name)->AddComponent<CameraController>();
        camera->SetFollowTarget(&character->GetTransform());
        return camera;
    };
    CameraController* first = makeCamera("FirstCamera");
    const float pitch = first->Pitch();
    Step();
    EXPECT_LT(first->Pitch(), pitch) << "the camera enabled after the miss takes the look's pitch";

    CameraController* second = makeCamera("SecondCamera");
    // Taken while the first camera is still the one being driven, as the starting point for the
    // check after that camera is gone.
    const float secondPitch = second->Pitch();
    world.DestroyImmediate(&first->GetGameObject());
    Step();
    EXPECT_LT(second->Pitch(), secondPitch) << "the held camera went away: the other one is found";
    world.Registry().Clear<IInputSource>();
}

TEST_F(AbilityTest, TheCameraFollowsSwitchesToFirstPersonAndKeepsOutOfWalls) {
    GameObject* camObj = world.CreateObject("MainCamera");
    auto* camera = camObj->AddComponent<CameraController>();
    GameObject* anchor = world.CreateObject("CameraAnchor", &character->GetTransform());
    // The anchor is 1.5 above the character's origin. The camera hangs behind it in third person
    // and sits exactly on it in first person.
    anchor->GetTransform().SetLocalPosition({0, 1.5f, 0});
    std::vector<std::pair<std::string, bool>> views;
    camera->onViewTypeChanged.Add([&](const ViewType& v, bool on) { views.emplace_back(v.name, on); });

    camera->SetFollowTarget(&character->GetTransform());
    EXPECT_EQ(camera->CameraAnchorPosition(), Vector3(0, 1.5f, 0));
    Vector3 at = camera->Position();
    EXPECT_LT(at.z, -2.f) << "behind the character";
    EXPECT_GT(at.y, 1.5f) << "above the anchor";
    EXPECT_FALSE(camera->IsFirstPerson());

    camera->SetFirstPerson(true);
    EXPECT_TRUE(camera->IsFirstPerson());
    EXPECT_EQ(camera->Position(), Vector3(0, 1.5f, 0));
    // A switch gives two notices, the view being left first and then the one entered.
    EXPECT_EQ(views,
              (std::vector<std::pair<std::string, bool>>{{"ThirdPerson", false}, {"FirstPerson", true}}));
    camera->SetFirstPerson(true);
    EXPECT_EQ(views.size(), 2u) << "no notice without a change";

    camera->SetFirstPerson(false);
    // The wall is 0.2 thick around z -1.5, so its face toward the character is at z -1.4. An
    // unblocked camera would be beyond z -2, on the far side.
    Block("BackWall", {0, 2, -1.5f}, {10, 4, 0.2f});
    // No step runs between placing the wall and snapping the camera, so physics must be told of
    // the new block or the camera's check would miss it.
    physics->SyncTransforms();
    camera->SnapToTarget();
    EXPECT_GT(camera->Position().z, -1.4f) << "pulled in front of the wall";

    camera->SetEnabled(false);
    // The target jumps ten units away, so a camera that still followed would clearly move.
    character->SetPositionAndRotation({10, 0, 0}, Quaternion{1, 0, 0, 0});
    at = camera->Position();
    Step(5);
    EXPECT_EQ(camera->Position(), at) << "a disabled camera stays put";
}

}  // namespace
