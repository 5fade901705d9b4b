// A locker's door that swings open and shut when somebody gets in or out, seen by everybody. It
// sits on the door's hinge object; the spot's coordinator (online) or the spot itself (offline)
// asks it to swing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace game {

class HidingSpotDoor : public engine::Component {
public:
    static void Register(engine::World& world);

    // Opens and closes once; a swing already under way starts again from where the door is.
    void Swing();
    bool Swinging() const { return swinging_; }

    void Awake() override;

    // ---- scene values ----
    float _openAngle = -100.f;  // degrees about the hinge (negative swings out of the locker)
    float _openSeconds = 0.15f;
    float _holdSeconds = 0.25f;
    float _closeSeconds = 0.2f;

private:
    engine::Routine SwingRoutine();
    void SetAngle(float degrees);
    engine::Quaternion closed_{1, 0, 0, 0};
    float angle_ = 0.f;
    bool swinging_ = false;
};

}  // namespace game
