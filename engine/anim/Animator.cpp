/*
 * Turns a named state and the time spent in it into offsets for the body parts, laid over the rest
 * transforms that Rebind captured. Play, CrossFade and the idle/walk switching all end in Enter,
 * which restarts the clock and keeps the last written pose as the start of the blend. Update or
 * FixedUpdate, whichever matches the update mode, drives Step, and Step does nothing until the
 * parts are bound and a state is set.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// First descendant (or the object itself) with that name, depth first.
Transform* FindDescendant(Transform& t, std::string_view name) {
    // Tests the children, not `t` itself. A match nested under an earlier child wins over a direct
    // child that comes later.
    for (Transform* child : t.Children()) {
        if (child->GetGameObject().Name() == name) return child;
        if (Transform* deeper = FindDescendant(*child, name)) return deeper;
    }
    return nullptr;
}
}  // namespace

int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from sign-extending where plain char is signed, so the id
        // is the same on every platform. The unsigned `h` makes the multiply wrap instead of
        // overflowing.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

bool Animator::HasState(std::string_view state) {
    return IsKnownState(state);
}

// Built afresh on each call, so a knob changed at run time shows in the next pose.
PoseTuning Animator::Tuning() const {
    PoseTuning k;
    k.bobHeight = bobHeight_;
    k.bobRate = bobRate_;
    k.walkRate = walkRate_;
    k.swingAngle = swingAngle_;
    k.lungeDistance = lungeDistance_;
    k.lungeTime = lungeTime_;
    k.breathStretch = breathStretch_;
    k.stepStretch = stepStretch_;
    return k;
}

// Binding comes first so that Enter can write the opening pose at once. A state already chosen
// through Play before Awake is kept, and the default is then not entered.
void Animator::Awake() {
    Rebind();
    if (current_.empty()) {
        if (IsKnownState(defaultState_)) {
            Enter(defaultState_, 0.f);
        } else {
            GetWorld().Logger().Warningf("Animator on '{}': no state named '{}'", GetGameObject().Name(),
                                         defaultState_);
        }
    }
}

void Animator::Rebind() {
    Transform& root = GetTransform();
    for (size_t i = 0; i < kBodyPartCount; ++i) {
        const auto part = static_cast<BodyPart>(i);
        Transform* t = FindDescendant(root, BodyPartName(part));
        // The full name is searched through the whole subtree before an alias is tried; the empty
        // string marks the end of the aliases.
        for (int a = 0; !t && *BodyPartAlias(part, a); ++a)
            t = FindDescendant(root, BodyPartAlias(part, a));
        // A missing part gets an empty reference. Its old rest entry stays behind, but ApplyPose
        // skips the part before reading it.
        parts_[i].Reset(t);
        if (t) rest_[i] = Rest{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
    }
    bound_ = true;
}

void Animator::Play(std::string_view state) {
    CrossFade(state, 0.f);
}

void Animator::CrossFade(std::string_view state, float seconds) {
    if (!IsKnownState(state)) {
        GetWorld().Logger().Warningf("Animator on '{}': no state named '{}'", GetGameObject().Name(), state);
        return;
    }
    Enter(std::string(state), std::max(0.f, seconds));
}

// Callers check the name with IsKnownState first, so the result of EvaluatePose is not tested
// here. Starting from `shown_` lets a fade that interrupts another fade begin at the half-blended
// pose, without a jump.
void Animator::Enter(const std::string& state, float fade) {
    from_ = shown_;
    current_ = state;
    stateTime_ = 0.f;
    fadeDuration_ = fade;
    fadeElapsed_ = 0.f;
    // Play shows the new state's first pose at once rather than waiting for the next step.
    if (fade <= 0.f && bound_) {
        BodyPose pose;
        EvaluatePose(current_, 0.f, Tuning(), pose);
        ApplyPose(pose);
    }
}

void Animator::SetBool(int id, bool value) {
    // Ids are hashes, so two names with the same hash would share one value.
    for (auto& [key, v] : bools_)
        if (key == id) {
            v = value;
            return;
        }
    bools_.emplace_back(id, value);
}

bool Animator::GetBool(int id) const {
    for (const auto& [key, v] : bools_)
        if (key == id) return v;
    return false;
}

void Animator::Update() {
    if (updateMode_ == AnimatorUpdateMode::Normal) Step(GetWorld().Time().DeltaTime());
}

void Animator::FixedUpdate() {
    if (updateMode_ == AnimatorUpdateMode::AnimatePhysics) Step(GetWorld().Time().FixedDeltaTime());
}

// State and clock are left as they are, so stepping later resumes where it stopped. ApplyPose also
// records the rest pose as shown, and a fade begun while disabled starts from there.
void Animator::OnDisable() {
    // A disabled animator leaves the body at rest rather than frozen mid-stride.
    if (bound_) ApplyPose(RestPose());
}

void Animator::Step(float dt) {
    if (!bound_ || current_.empty()) return;
    // Walking and standing follow the movement bool; other states hold until told otherwise.
    if (!walkParameter_.empty()) {
        bool moving = GetBool(walkParameter_);
        if (moving && current_ == idleState_ && IsKnownState(walkState_)) {
            Enter(walkState_, locomotionFade_);
        } else if (!moving && current_ == walkState_ && IsKnownState(idleState_)) {
            Enter(idleState_, locomotionFade_);
        }
    }
    float advance = dt * speed_;
    // A foot comes down at every half stride of the walk cycle.
    const bool walking = current_ == walkState_ && walkRate_ > 0.f;
    // Counts half strides: at 1.8 strides per second, 0.27 s gives floor(0.972) = 0 and 0.29 s
    // gives floor(1.044) = 1, so the step between them raises a footstep.
    const auto strides = [this](float t) { return static_cast<long>(std::floor(t * walkRate_ * 2.f)); };
    // Counted after the idle/walk switch above, because Enter may just have set the clock back to
    // 0.
    const long stepsBefore = walking ? strides(stateTime_) : 0;
    stateTime_ += advance;
    BodyPose target;
    EvaluatePose(current_, stateTime_, Tuning(), target);
    // A transition implies a fade duration above zero, so the division below cannot be by zero.
    if (IsInTransition()) {
        fadeElapsed_ += advance;
        target = BlendPoses(from_, target, fadeElapsed_ / fadeDuration_);
    }
    ApplyPose(target);
    // At most one event per step, even if a long `dt` crosses several half strides. It comes last,
    // so a handler that plays another state is not overwritten by this step's pose.
    if (walking && strides(stateTime_) > stepsBefore) onAnimationEvent.Invoke(kFootstepEvent);
}

// Works from the stored rest values, not the current transforms, so offsets do not pile up from
// step to step. Other changes to the local transform of a bound part are overwritten here.
void Animator::ApplyPose(const BodyPose& pose) {
    for (size_t i = 0; i < kBodyPartCount; ++i) {
        Transform* t = parts_[i].Get();
        if (!t) continue;
        const Rest& r = rest_[i];
        t->SetLocalPosition(r.position + pose[i].position);
        t->SetLocalRotation(r.rotation * Euler(pose[i].euler));
        t->SetLocalScale(r.scale * pose[i].scale);
    }
    shown_ = pose;
}

void Animator::Register(TypeRegistry& types) {
    types.Register<Animator>("Animator")
        .Field("_defaultState", &Animator::defaultState_)
        .Field("_idleState", &Animator::idleState_)
        .Field("_walkState", &Animator::walkState_)
        .Field("_walkParameter", &Animator::walkParameter_)
        .Field("_locomotionFade", &Animator::locomotionFade_)
        .Field("_updateMode", &Animator::updateMode_)
        .Field("_speed", &Animator::speed_)
        .Field("_bobHeight", &Animator::bobHeight_)
        .Field("_bobRate", &Animator::bobRate_)
        .Field("_walkRate", &Animator::walkRate_)
        .Field("_swingAngle", &Animator::swingAngle_)
        .Field("_lungeDistance", &Animator::lungeDistance_)
        .Field("_lungeTime", &Animator::lungeTime_)
        .Field("_breathStretch", &Animator::breathStretch_)
        .Field("_stepStretch", &Animator::stepStretch_)
        .Method("Play", &Animator::PlayState)
        .Method("CrossFadeToIdle", &Animator::CrossFadeToIdle);
}

void RegisterAnimTypes(TypeRegistry& types) {
    Animator::Register(types);
}

}  // namespace engine
