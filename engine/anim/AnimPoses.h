// The procedural poses of a primitive-built character. A body is an object whose descendants
// are named "Body", "Head", "LeftArm", "RightArm", "LeftLeg" and "RightLeg" (or their short
// aliases below; any may be missing); each state gives, for a time into the state, an offset
// from every part's rest pose.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

enum class BodyPart : int { Body = 0, Head, LeftArm, RightArm, LeftLeg, RightLeg };
inline constexpr size_t kBodyPartCount = 6;

// The object name a part is found by, and the shorter names the primitive characters also use
// ("LegL", "LegR", "ArmL", "ArmR"; a "Visor" stands in for a missing head). Empty past the end.
const char* BodyPartName(BodyPart part);
const char* BodyPartAlias(BodyPart part, int index);

// Offset of one part from its rest pose: moved by `position` (local units), turned by `euler`
// (degrees, after the rest rotation) and scaled by `scale` (times the rest scale).
struct PartPose {
    Vector3 position{0.f};
    Vector3 euler{0.f};
    Vector3 scale{1.f};
};
using BodyPose = std::array<PartPose, kBodyPartCount>;

// The designer's knobs of the poses (the Animator's scene values).
struct PoseTuning {
    float bobHeight = 0.03f;     // idle breathing rise of the body, units
    float bobRate = 0.8f;        // idle breaths per second
    float walkRate = 1.8f;       // strides per second
    float swingAngle = 35.f;     // leg swing either way while walking, degrees
    float lungeDistance = 0.6f;  // how far the body shoots forward in a kill, units
    float lungeTime = 0.25f;     // seconds to full lunge
    float breathStretch = 0.025f;  // how much taller the body stands on an in-breath
    float stepStretch = 0.06f;     // stretch at the top of a step (squash as the foot lands)
};

// The rest pose: no offset on any part.
BodyPose RestPose();
// Fills `out` with `state` at `time` seconds into it. False (and `out` left alone) for a name
// that is not one of the states: "Idle", "Walk", "Kill", "Swallow", "Death", "Ghost".
bool EvaluatePose(std::string_view state, float time, const PoseTuning& tuning, BodyPose& out);
bool IsKnownState(std::string_view state);
// `a` blended towards `b` by `t` in [0, 1].
BodyPose BlendPoses(const BodyPose& a, const BodyPose& b, float t);

}  // namespace engine
