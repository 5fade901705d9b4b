// The host's watch over where a guest says its character is. The host keeps each guest's last
// accepted position and takes a new one (from the stream of event 9 or a broadcast of event 12)
// only when the character could have got there at its top speed since then, with room for lag
// and lost messages, or when it lies at a place the host itself sent it to (a hiding spot it
// granted, the way back out, a spawn or a kill placement). What it refuses never reaches the
// host's copy, so kill, hide and task checks measure from accepted positions only.
#pragma once

#include <array>
#include <span>

#include "engine/core/Math.h"

namespace game {

class MovementAcceptance {
public:
    // Seconds of lag and jitter a message may bunch up by.
    static constexpr float LAG_MARGIN = 0.5f;
    // The longest time since the last accepted position that counts: a player standing still
    // sends nothing, and an old position must not buy a long jump. Three seconds cover two lost
    // messages in a row at the slowest send period.
    static constexpr float MAX_ELAPSED = 3.f;
    // Speed above the character's top ground speed that still counts as walking (slopes, pushes).
    static constexpr float SPEED_SLACK = 1.25f;
    // Metres any position may be off (the wire's centimetre steps, capsule pushes).
    static constexpr float DISTANCE_MARGIN = 1.5f;
    // Vertical speed of a fall, and the lift of the owner's own fall check.
    static constexpr float VERTICAL_SPEED = 20.f;
    static constexpr float HEIGHT_MARGIN = 3.f;
    // How long a place the host sent the player to stays open.
    static constexpr double GRANT_SECONDS = 5.0;
    // Corrections to one player are at most this often (its stale messages keep coming in until
    // the first one arrives).
    static constexpr double CORRECTION_INTERVAL = 0.25;

    // The two places the host may open at once: where it sent the player, and its way back.
    enum class Grant { Place = 0, Return = 1 };

    // The player is at `position` now, by the host's own doing (its creation, a kill placement).
    void Reset(const engine::Vector3& position, double now);
    // Opens a place the player may jump to until `until` (room time).
    void Allow(Grant slot, const engine::Vector3& position, double now, double until);
    // Whether every point of `path` (in order) is within reach, from the accepted position or an
    // open place, of a character whose top ground speed is `groundSpeed`; when it is, the last
    // point becomes the accepted position at `now`.
    bool Accept(std::span<const engine::Vector3> path, float groundSpeed, double now);
    // True (and the time noted) when a refused move may be answered with a correction now.
    bool CorrectionDue(double now);

    const engine::Vector3& Position() const { return position_; }
    double AcceptedAt() const { return acceptedAt_; }

private:
    struct Anchor {
        engine::Vector3 position{0.f};
        double since = 0.0;
        double until = -1.0;  // open while `now` is before it
    };
    static bool Reaches(const Anchor& from, const engine::Vector3& to, float groundSpeed, double now);

    engine::Vector3 position_{0.f};
    double acceptedAt_ = 0.0;
    std::array<Anchor, 2> grants_{};
    double lastCorrection_ = -1e9;
};

}  // namespace game
