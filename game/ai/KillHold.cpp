/*
 * Stateless horizontal geometry that a kill step uses to turn two bodies and decide when the hold
 * begins.
 */
#include "game/ai/KillHold.h"

#include <algorithm>

namespace game {

float FlatDistanceSquared(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool VictimReachesPivot(const engine::Vector3& victim, const engine::Vector3& killer, const engine::Vector3& pivot) {
    const float a = FlatDistanceSquared(victim, pivot);
    const float b = FlatDistanceSquared(killer, pivot);
    // With the victim 2 m and the killer 1.5 m away, 4 < 2.25 fails; at 0.8 m, 0.64 < 1 holds.
    return a < 1.f || a < b;
}

engine::Quaternion TurnToward(const engine::Quaternion& rotation, const engine::Vector3& from,
                              const engine::Vector3& to, float t) {
    engine::Vector3 d = to - from;
    d.y = 0.f;
    // Points almost above each other give no direction to face.
    if (glm::dot(d, d) < 1e-8f) return rotation;
    // Forward is +z: the yaw that faces d.
    const float yaw = std::atan2(d.x, d.z);
    const engine::Quaternion look = glm::angleAxis(yaw, engine::Vector3{0.f, 1.f, 0.f});
    return glm::slerp(rotation, look, std::clamp(t, 0.f, 1.f));
}

}  // namespace game
