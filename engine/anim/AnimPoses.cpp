#include "engine/anim/AnimPoses.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kTwoPi = 6.2831853f;

PartPose& P(BodyPose& pose, BodyPart part) {
    return pose[static_cast<size_t>(part)];
}

// 0 -> 1 over `duration` with an ease-out, held at 1 afterwards.
float EaseOut(float time, float duration) {
    // Treats a zero or negative duration as already finished, which also avoids dividing by zero.
    if (duration <= 0.f) return 1.f;
    float t = std::clamp(time / duration, 0.f, 1.f);
    // Fast at first, slowing towards the end: halfway through, t = 0.5 gives 1 - 0.25 = 0.75.
    return 1.f - (1.f - t) * (1.f - t);
}

// Stretched up by `s` (squashed when below 1), keeping the body's volume: it widens as it sinks.
Vector3 Squash(float s) {
    float w = 1.f / std::sqrt(std::max(s, 0.2f));
    return {w, s, w};
}

void Idle(float time, const PoseTuning& k, BodyPose& out) {
    float breath = std::sin(kTwoPi * k.bobRate * time);
    P(out, BodyPart::Body).position.y = k.bobHeight * (0.5f + 0.5f * breath);
    // The chest fills and empties: a little taller on the in-breath.
    P(out, BodyPart::Body).scale = Squash(1.f + k.breathStretch * breath);
    P(out, BodyPart::Head).euler.x = -2.f * breath;
    P(out, BodyPart::LeftArm).euler.z = 3.f + 2.f * breath;
    P(out, BodyPart::RightArm).euler.z = -3.f - 2.f * breath;
}

void Walk(float time, const PoseTuning& k, BodyPose& out) {
    float phase = kTwoPi * k.walkRate * time;
    float swing = std::sin(phase);
    // Two steps per stride, so the body rises twice.
    P(out, BodyPart::Body).position.y = 2.f * k.bobHeight * std::abs(swing);
    P(out, BodyPart::Body).euler.z = 3.f * swing;
    P(out, BodyPart::Body).euler.x = 4.f;  // leaning into the walk
    // Squashed as a foot lands (the swing passes zero), stretched at the top of each step.
    P(out, BodyPart::Body).scale = Squash(1.f + k.stepStretch * (2.f * std::abs(swing) - 1.f));
    P(out, BodyPart::LeftLeg).euler.x = k.swingAngle * swing;
    P(out, BodyPart::RightLeg).euler.x = -k.swingAngle * swing;
    P(out, BodyPart::LeftArm).euler.x = -0.8f * k.swingAngle * swing;
    P(out, BodyPart::RightArm).euler.x = 0.8f * k.swingAngle * swing;
}

void Kill(float time, const PoseTuning& k, BodyPose& out) {
    float lunge = EaseOut(time, k.lungeTime);
    P(out, BodyPart::Body).position.z = k.lungeDistance * lunge;
    P(out, BodyPart::Body).euler.x = 20.f * lunge;
    // The lunge stretches the body out along its way, most in mid-flight, settling as it lands.
    float flight = std::sin(3.14159265f * std::clamp(time / std::max(k.lungeTime, 1e-3f), 0.f, 1.f));
    float along = 1.f + 0.25f * flight;
    P(out, BodyPart::Body).scale = Vector3{1.f / std::sqrt(along), 1.f / std::sqrt(along), along};
    // Arms reach out, then the head snaps open and shut while the victim is held.
    P(out, BodyPart::LeftArm).euler.x = -85.f * lunge;
    P(out, BodyPart::RightArm).euler.x = -85.f * lunge;
    float chomp = time > k.lungeTime ? std::abs(std::sin(kTwoPi * 2.5f * (time - k.lungeTime))) : 0.f;
    P(out, BodyPart::Head).euler.x = -25.f * lunge * chomp;
    P(out, BodyPart::LeftLeg).euler.x = -15.f * lunge;
    P(out, BodyPart::RightLeg).euler.x = 25.f * lunge;
}

void Swallow(float time, const PoseTuning& k, BodyPose& out) {
    // The victim flails and squashes while it is pulled in.
    float flail = std::sin(kTwoPi * 4.f * time);
    float squash = 1.f - 0.3f * EaseOut(time, 0.6f);
    // Widens the body by as much as it flattens, keeping its volume: at the full squash of 0.7 the
    // sides grow to about 1.195, and 1.195 x 0.7 x 1.195 is about 1.
    P(out, BodyPart::Body).scale = Vector3{1.f / std::sqrt(squash), squash, 1.f / std::sqrt(squash)};
    P(out, BodyPart::Body).euler.z = 10.f * flail;
    // The flail has the same sign on both arms, so they sway to the same side instead of mirroring
    // each other.
    P(out, BodyPart::LeftArm).euler.z = 120.f + 25.f * flail;
    P(out, BodyPart::RightArm).euler.z = -120.f + 25.f * flail;
    P(out, BodyPart::LeftLeg).euler.x = 30.f * flail;
    P(out, BodyPart::RightLeg).euler.x = -30.f * flail;
}

void Death(float time, const PoseTuning& k, BodyPose& out) {
    // Toppling backwards faster and faster, a flattening thump on the floor, then still.
    float t = std::clamp(time / 0.5f, 0.f, 1.f);
    float fall = t * t;
    P(out, BodyPart::Body).euler.x = -90.f * fall;
    P(out, BodyPart::Body).position.y = -0.3f * fall;
    float after = time - 0.5f;
    float thump = after > 0.f ? std::exp(-after * 9.f) * std::cos(after * 30.f) : 0.f;
    P(out, BodyPart::Body).scale = Squash(1.f - 0.18f * thump);
    P(out, BodyPart::LeftArm).euler.z = 60.f * fall;
    P(out, BodyPart::RightArm).euler.z = -60.f * fall;
}

void Ghost(float time, const PoseTuning& k, BodyPose& out) {
    float drift = std::sin(kTwoPi * 0.5f * time);
    P(out, BodyPart::Body).position.y = 0.25f + 0.1f * drift;
    // Swaying on an unfelt current, stretched a little as it rises.
    P(out, BodyPart::Body).euler.z = 6.f * std::sin(kTwoPi * 0.23f * time);
    P(out, BodyPart::Body).scale = Squash(1.f + 0.05f * drift);
    P(out, BodyPart::LeftArm).euler.x = -30.f;
    P(out, BodyPart::RightArm).euler.x = -30.f;
    P(out, BodyPart::LeftLeg).euler.x = 20.f + 5.f * drift;
    P(out, BodyPart::RightLeg).euler.x = 20.f - 5.f * drift;
}

using PoseFn = void (*)(float, const PoseTuning&, BodyPose&);
struct StateEntry {
    std::string_view name;
    PoseFn fn;
};
// A state exists only through its entry here: both IsKnownState and EvaluatePose search this
// table, so they cannot disagree about a name.
constexpr StateEntry kStates[] = {{"Idle", Idle},       {"Walk", Walk},   {"Kill", Kill},
                                  {"Swallow", Swallow}, {"Death", Death}, {"Ghost", Ghost}};

const StateEntry* FindState(std::string_view state) {
    for (const auto& s : kStates)
        if (s.name == state) return &s;
    return nullptr;
}
}  // namespace

const char* BodyPartName(BodyPart part) {
    switch (part) {
        case BodyPart::Body:
            return "Body";
        case BodyPart::Head:
            return "Head";
        case BodyPart::LeftArm:
            return "LeftArm";
        case BodyPart::RightArm:
            return "RightArm";
        case BodyPart::LeftLeg:
            return "LeftLeg";
        case BodyPart::RightLeg:
            return "RightLeg";
    }
    return "";
}

const char* BodyPartAlias(BodyPart part, int index) {
    // Each part has at most one alias. The empty string marks the end for a caller that counts the
    // index upwards.
    if (index != 0) return "";
    switch (part) {
        case BodyPart::Body:
            return "";
        case BodyPart::Head:
            return "Visor";
        case BodyPart::LeftArm:
            return "ArmL";
        case BodyPart::RightArm:
            return "ArmR";
        case BodyPart::LeftLeg:
            return "LegL";
        case BodyPart::RightLeg:
            return "LegR";
    }
    return "";
}

BodyPose RestPose() {
    return BodyPose{};
}

bool IsKnownState(std::string_view state) {
    return FindState(state) != nullptr;
}

bool EvaluatePose(std::string_view state, float time, const PoseTuning& tuning, BodyPose& out) {
    const StateEntry* entry = FindState(state);
    if (!entry) return false;
    // The state functions write only the fields they move, so without this reset values from an
    // earlier pose in `out` would remain.
    out = RestPose();
    entry->fn(time, tuning, out);
    return true;
}

BodyPose BlendPoses(const BodyPose& a, const BodyPose& b, float t) {
    // A fade that overshoots its length lands exactly on `b` instead of going past it.
    t = std::clamp(t, 0.f, 1.f);
    BodyPose out;
    for (size_t i = 0; i < kBodyPartCount; ++i) {
        out[i].position = glm::mix(a[i].position, b[i].position, t);
        // Angles are mixed as plain numbers, one axis at a time: an arm going from 0 to 120
        // degrees is at 30 when t is 0.25.
        out[i].euler = glm::mix(a[i].euler, b[i].euler, t);
        out[i].scale = glm::mix(a[i].scale, b[i].scale, t);
    }
    return out;
}

}  // namespace engine
