// The animator of the primitive-built characters: named states ("Idle", "Walk", "Kill",
// "Swallow", "Death", "Ghost"), cross-fades between them and bool parameters. There are no
// clips: each state is a procedural pose of the body's named parts (see AnimPoses.h), written
// into their local transforms every frame, or every fixed step when physics-synchronised.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimPoses.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class TypeRegistry;

// Normal steps in Update with the scaled frame time; AnimatePhysics steps in FixedUpdate with
// the fixed step, so a pose stays in step with bodies moved by physics (the kill hold).
enum class AnimatorUpdateMode : int { Normal = 0, AnimatePhysics = 1 };

class Animator : public Component {
public:
    // The id of a parameter or state name (FNV-1a), as a designer's property id.
    static int StringToHash(std::string_view name);

    // Jumps to `state` at once, from its start. Unknown states are logged and ignored.
    void Play(std::string_view state);
    // Blends from the pose shown now into `state` over `seconds` (0 behaves like Play).
    // Cross-fading into the state already playing restarts it with a blend.
    void CrossFade(std::string_view state, float seconds);
    // Scene-callable forms.
    void PlayState(std::string state) { Play(state); }
    void CrossFadeToIdle() { CrossFade(idleState_, locomotionFade_); }

    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(int id, bool value);
    // False for a parameter never set.
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;

    AnimatorUpdateMode UpdateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }
    float Speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }

    const std::string& CurrentState() const { return current_; }
    bool IsInState(std::string_view state) const { return current_ == state; }
    bool IsInTransition() const { return fadeDuration_ > 0.f && fadeElapsed_ < fadeDuration_; }
    // Seconds the current state has played (times the speed).
    float StateTime() const { return stateTime_; }
    static bool HasState(std::string_view state);

    // Finds the body parts again and takes their current local poses as the rest pose (call it
    // while the body is at rest: after building or re-parenting parts, not mid-animation).
    void Rebind();
    // Advances by `dt` seconds and writes the pose; the component calls it itself.
    void Step(float dt);

    // The part transforms found under this object (empty where a part is missing).
    Transform* Part(BodyPart part) const { return parts_[static_cast<size_t>(part)].Get(); }

    // Moments of the states that the game hooks sounds to: "Footstep" each time a foot of the
    // walk cycle comes down (twice per stride). Raised from Step, after the pose is written.
    Callback<const std::string&> onAnimationEvent;
    static constexpr const char* kFootstepEvent = "Footstep";

    static void Register(TypeRegistry& types);

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    // Scene values.
    std::string defaultState_ = "Idle";
    std::string idleState_ = "Idle";
    std::string walkState_ = "Walk";
    std::string walkParameter_ = "Moving";  // Idle <-> Walk follow this bool by themselves
    float locomotionFade_ = 0.15f;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    float speed_ = 1.f;
    float bobHeight_ = 0.03f;
    float bobRate_ = 0.8f;
    float walkRate_ = 1.8f;
    float swingAngle_ = 35.f;
    float lungeDistance_ = 0.6f;
    float lungeTime_ = 0.25f;
    float breathStretch_ = 0.025f;
    float stepStretch_ = 0.06f;

private:
    void Enter(const std::string& state, float fade);
    PoseTuning Tuning() const;
    void ApplyPose(const BodyPose& pose);

    struct Rest {
        Vector3 position{0.f};
        Quaternion rotation{1.f, 0.f, 0.f, 0.f};
        Vector3 scale{1.f};
    };
    std::array<Ref<Transform>, kBodyPartCount> parts_;
    std::array<Rest, kBodyPartCount> rest_;
    std::vector<std::pair<int, bool>> bools_;
    std::string current_;
    float stateTime_ = 0.f;
    BodyPose from_;   // the pose shown when the running cross-fade began
    BodyPose shown_;  // the pose written last
    float fadeDuration_ = 0.f;
    float fadeElapsed_ = 0.f;
    bool bound_ = false;
};

// Registers the animation components with a world's type registry.
void RegisterAnimTypes(TypeRegistry& types);

}  // namespace engine
