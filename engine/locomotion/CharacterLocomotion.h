// The locomotion kit's character: a kinematic capsule moved every fixed step by per-axis motor
// speeds from a 2D movement input and a yaw change, with switchable gravity, slopes and steps,
// colliding by sweeps against the world's physics. It also holds the character's movement types
// and named state presets ("DeathStart" holds it still) and finds its abilities.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Json.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

class CapsuleCollider;
class CharacterAbility;
class TypeRegistry;
void RegisterLocomotionTypes(TypeRegistry& types);

// One way of moving (third-person walking, first person inside a hiding spot...).
struct MovementType {
    std::string name;
    float speedMultiplier = 1.f;
};
void to_json(Json& j, const MovementType& t);
void from_json(const Json& j, MovementType& t);

// A named set of overrides switched on and off by game code. While any active preset holds
// still, the character neither moves, turns nor falls.
struct StatePreset {
    std::string name;
    bool holdStill = false;
    bool disableGravity = false;
    float speedMultiplier = 1.f;
};
void to_json(Json& j, const StatePreset& s);
void from_json(const Json& j, StatePreset& s);

class CharacterLocomotion : public Component {
public:
    CharacterLocomotion();

    // ---- input -------------------------------------------------------------------------------
    // x sideways (right positive), y forward; longer than 1 is cut to 1. Kept until changed.
    void SetMovementInput(const Vector2& input);
    const Vector2& MovementInput() const { return input_; }
    void ZeroMovementInput() { input_ = Vector2{0.f}; }
    // Degrees about the vertical axis, applied at the next fixed step (they add up until then).
    void AddYaw(float degrees) { pendingYaw_ += degrees; }
    // Both at once: what the bot controller and the input handler call.
    void Move(const Vector2& input, float yawDelta) {
        SetMovementInput(input);
        AddYaw(yawDelta);
    }

    // ---- motor -------------------------------------------------------------------------------
    // Speed in metres per second at full input along each local axis (x sideways, z forward;
    // y unused). The game sets it from the room's speed table.
    const Vector3& MotorAcceleration() const { return motorAcceleration_; }
    void SetMotorAcceleration(const Vector3& speeds) { motorAcceleration_ = speeds; }
    // 0..1, scales the motor (0: no self-propelled movement).
    float MotorThrottle() const { return motorThrottle_; }
    void SetMotorThrottle(float throttle);
    // Scales the motor too (the character's speed parameter).
    float SpeedMultiplier() const { return speedMultiplier_; }
    void SetSpeedMultiplier(float multiplier) { speedMultiplier_ = multiplier; }
    // While manual move is on, the motor ignores the movement input (scripts place the
    // character with SetPositionAndRotation); gravity and collisions still apply.
    bool ManualMove() const { return manualMove_; }
    void SetManualMove(bool manual) { manualMove_ = manual; }
    bool GravityEnabled() const { return useGravity_; }
    void SetGravityEnabled(bool enabled);

    // ---- state -------------------------------------------------------------------------------
    // Metres per second of the last fixed step's actual motion (zero while blocked or held).
    const Vector3& Velocity() const { return velocity_; }
    bool IsGrounded() const { return grounded_; }
    const Vector3& GroundNormal() const { return groundNormal_; }
    float Yaw() const;  // degrees, [0, 360)

    // Puts the character at once at a pose (the vertical axis of `rotation` becomes its yaw),
    // stops its motion, and, with `triggerEvents`, raises onTeleport with `snapAnimator` so the
    // body and its animation follow without blending.
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation, bool snapAnimator = true,
                                bool stopAllAbilities = false, bool triggerEvents = true);
    void SetPosition(const Vector3& position, bool snapAnimator = true);

    // ---- movement types ----------------------------------------------------------------------
    const std::vector<MovementType>& MovementTypes() const { return movementTypes_; }
    int MovementTypeIndex() const { return movementTypeIndex_; }
    // Out-of-range indexes are ignored (false).
    bool SetMovementType(int index);
    bool SetMovementType(std::string_view name);

    // ---- state presets -----------------------------------------------------------------------
    const std::vector<StatePreset>& StatePresets() const { return statePresets_; }
    // Switches a named preset on or off; false (and a logged warning) for an unknown name.
    bool SetState(std::string_view name, bool active);
    void EnableState(std::string name) { SetState(name, true); }
    void DisableState(std::string name) { SetState(name, false); }
    bool IsStateActive(std::string_view name) const;
    // True while an active preset holds the character still.
    bool IsHeldStill() const;

    // ---- abilities ---------------------------------------------------------------------------
    // The abilities on this object and its children, in hierarchy order.
    std::vector<CharacterAbility*> Abilities() const;
    template <class T>
    T* GetAbility() const;
    void StopAllAbilities();

    // ---- collision settings -------------------------------------------------------------------
    CapsuleCollider* Capsule() const { return capsule_; }
    float SlopeLimit() const { return slopeLimit_; }
    void SetSlopeLimit(float degrees) { slopeLimit_ = degrees; }
    float StepOffset() const { return stepOffset_; }
    void SetStepOffset(float metres) { stepOffset_ = metres; }
    std::uint32_t CollisionMask() const { return collisionMask_; }
    void SetCollisionMask(std::uint32_t mask) { collisionMask_ = mask; }

    // Raised by SetPositionAndRotation with events: (position, rotation, snapAnimator).
    Callback<const Vector3&, const Quaternion&, bool> onTeleport;
    Callback<int> onMovementTypeChanged;
    // (preset name, active)
    Callback<const std::string&, bool> onStateChanged;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    // One step of movement over `dt` seconds (FixedUpdate calls it with the fixed step).
    void Step(float dt);

private:
    friend void RegisterLocomotionTypes(TypeRegistry& types);
    struct CapsuleShape {
        Vector3 bottom, top;  // cap centres
        float radius;
    };
    CapsuleShape CapsuleAt(const Vector3& position) const;
    // Sweeps the capsule from `position` along `motion`, sliding along what it meets.
    Vector3 SlideMove(Vector3 position, Vector3 motion);
    bool SweepCapsule(const Vector3& position, const Vector3& direction, float distance, float& hitDistance,
                      Vector3& hitNormal) const;
    Vector3 Depenetrate(Vector3 position) const;
    bool Walkable(const Vector3& normal) const;

    // Scene values.
    Vector3 motorAcceleration_{4.f, 0.f, 4.f};
    float motorResponse_ = 20.f;  // 1/s: how fast the velocity follows the input
    float motorThrottle_ = 1.f;
    float speedMultiplier_ = 1.f;
    bool useGravity_ = true;
    float gravityScale_ = 1.f;
    float slopeLimit_ = 45.f;
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.02f;
    std::uint32_t collisionMask_ = kAllLayers;
    std::vector<MovementType> movementTypes_;
    int movementTypeIndex_ = 0;
    std::vector<StatePreset> statePresets_;

    // Run-time state.
    CapsuleCollider* capsule_ = nullptr;
    Vector2 input_{0.f};
    float pendingYaw_ = 0.f;
    bool manualMove_ = false;
    Vector3 motorVelocity_{0.f};  // horizontal velocity the motor drives
    float verticalSpeed_ = 0.f;
    Vector3 velocity_{0.f};
    bool grounded_ = false;
    Vector3 groundNormal_{0.f, 1.f, 0.f};
    std::vector<std::string> activeStates_;
};

}  // namespace engine

#include "engine/locomotion/CharacterAbility.h"

namespace engine {
template <class T>
T* CharacterLocomotion::GetAbility() const {
    return GetComponentInChildren<T>(true);
}
}  // namespace engine
