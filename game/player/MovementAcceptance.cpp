/*
 * Judges whether a claimed path lies within reach of the last accepted position or of a place
 * opened by Allow. Accept measures the points with Reaches and on success moves the accepted
 * position through Reset; a refusal leaves position and time as they were. The times passed in
 * must all come from one clock.
 */
#include "game/player/MovementAcceptance.h"

#include <algorithm>
#include <cmath>

namespace game {

void MovementAcceptance::Reset(const engine::Vector3& position, double now) {
    position_ = position;
    acceptedAt_ = now;
}

void MovementAcceptance::Allow(Grant slot, const engine::Vector3& position, double now, double until) {
    grants_[static_cast<std::size_t>(slot)] = Anchor{position, now, until};
}

bool MovementAcceptance::Reaches(const Anchor& from, const engine::Vector3& to, float groundSpeed, double now) {
    if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(to.z)) return false;
    // A time before the anchor counts as 0. At ground speed 4, one second after the anchor,
    // elapsed is 1.5: the reach is 4 * 1.25 * 1.5 + 1.5 = 9 m flat and 20 * 1.5 + 3 = 33 m up or
    // down.
    const float elapsed =
        static_cast<float>(std::clamp(now - from.since, 0.0, static_cast<double>(MAX_ELAPSED))) + LAG_MARGIN;
    const engine::Vector3 d = to - from.position;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    return flat <= groundSpeed * SPEED_SLACK * elapsed + DISTANCE_MARGIN &&
           std::abs(d.y) <= VERTICAL_SPEED * elapsed + HEIGHT_MARGIN;
}

bool MovementAcceptance::Accept(std::span<const engine::Vector3> path, float groundSpeed, double now) {
    if (path.empty()) return true;
    const Anchor accepted{position_, acceptedAt_, 0.0};
    // Points are measured from the anchors, not from the point before them, and one out of reach
    // refuses the whole path.
    for (const engine::Vector3& point : path) {
        bool reached = Reaches(accepted, point, groundSpeed, now);
        for (const Anchor& grant : grants_)
            reached = reached || (now < grant.until && Reaches(grant, point, groundSpeed, now));
        if (!reached) return false;
    }
    Reset(path.back(), now);
    return true;
}

// Returning true starts the next interval, so ask only when a correction will follow.
bool MovementAcceptance::CorrectionDue(double now) {
    if (now - lastCorrection_ < CORRECTION_INTERVAL) return false;
    lastCorrection_ = now;
    return true;
}

}  // namespace game
