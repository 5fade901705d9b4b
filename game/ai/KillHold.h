// The kill's hold, shared by the campaign monster and the online impostors: both bodies turn
// toward each other, and the victim is held on the killer's pivot from the first step on which it
// is within 1 m (horizontally) of the pivot or closer to it than the killer is.
#pragma once

#include "engine/core/Math.h"

namespace game {

// Squared horizontal distance.
float FlatDistanceSquared(const engine::Vector3& a, const engine::Vector3& b);

// True when the victim is to be held: a < 1 or a < b, with a = victim to pivot and b = killer to
// pivot, both squared and horizontal.
bool VictimReachesPivot(const engine::Vector3& victim, const engine::Vector3& killer, const engine::Vector3& pivot);

// `from` turned toward `to` on the horizontal plane by the blend factor t (0: stays, 1: faces).
engine::Quaternion TurnToward(const engine::Quaternion& rotation, const engine::Vector3& from,
                              const engine::Vector3& to, float t);

}  // namespace game
