// The character motor: input to velocity, then a collide-and-slide move of the capsule with
// step-up and ground snapping, all by sweeps against the world's physics.
#include "engine/locomotion/CharacterLocomotion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace engine {

// Drives a capsule character in fixed steps. Input and yaw requests are stored as they arrive, and
// Step consumes them: it turns the body, blends the motor velocity towards the input, applies
// gravity, then moves through Depenetrate, a step-up lift, SlideMove and one downward sweep that
// decides whether the character is grounded. Movement types and active state presets scale the
// speed, and a preset can hold the character still. Physics queries skip triggers and the
// character's own hierarchy. A finished move goes to the transform first and then to the collider.
void to_json(Json& j, const MovementType& t) {
    j = Json{{"name", t.name}, {"speedMultiplier", t.speedMultiplier}};
}
void from_json(const Json& j, MovementType& t) {
    t.name = j.value("name", std::string{});
    // A missing multiplier reads as 1, which leaves the speed unchanged when Step multiplies it
    // in.
    t.speedMultiplier = j.value("speedMultiplier", 1.f);
}
void to_json(Json& j, const StatePreset& s) {
    j = Json{{"name", s.name},
             {"holdStill", s.holdStill},
             {"disableGravity", s.disableGravity},
             {"speedMultiplier", s.speedMultiplier}};
}
void from_json(const Json& j, StatePreset& s) {
    s.name = j.value("name", std::string{});
    s.holdStill = j.value("holdStill", false);
    s.disableGravity = j.value("disableGravity", false);
    s.speedMultiplier = j.value("speedMultiplier", 1.f);
}

namespace {
// Each pass resolves one surface, so a corner takes several. Motion left after the last pass is
// dropped.
constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 3;
}  // namespace

CharacterLocomotion::CharacterLocomotion() {
    movementTypes_ = {{"ThirdPerson", 1.f}, {"FirstPerson", 1.f}};
    statePresets_ = {{"DeathStart", true, true, 0.f}};
}

void CharacterLocomotion::Awake() {
    capsule_ = GetComponent<CapsuleCollider>();
    if (!capsule_) {
        capsule_ = GetGameObject().AddComponent<CapsuleCollider>();
        capsule_->SetRadius(0.35f);
        capsule_->SetHeight(1.8f);
        // A centre at half the height puts the capsule's lowest point at the transform's origin,
        // so the position is at the feet.
        capsule_->SetCenter({0.f, 0.9f, 0.f});
    }
    capsule_->SetMovingBody(true);
}

void CharacterLocomotion::OnEnable() {
    InstallPhysics(GetWorld());
}

void CharacterLocomotion::OnDisable() {
    // Cleared so that enabling the character again does not resume the old motion.
    velocity_ = Vector3{0.f};
    motorVelocity_ = Vector3{0.f};
    verticalSpeed_ = 0.f;
}

void CharacterLocomotion::FixedUpdate() {
    Step(GetWorld().Time().FixedDeltaTime());
}

void CharacterLocomotion::SetMovementInput(const Vector2& input) {
    const float len = glm::length(input);
    // A diagonal (1, 1) shrinks to about (0.71, 0.71), so it is no faster than straight ahead.
    // Shorter input is kept, which allows a slow walk.
    input_ = len > 1.f ? input / len : input;
    if (!(len == len)) input_ = Vector2{0.f};  // NaN from a broken source: stand still
}

void CharacterLocomotion::SetMotorThrottle(float throttle) {
    motorThrottle_ = std::clamp(throttle, 0.f, 1.f);
}

void CharacterLocomotion::SetGravityEnabled(bool enabled) {
    useGravity_ = enabled;
    // Without this, a fall interrupted here would resume at its old speed once gravity returns.
    if (!enabled) verticalSpeed_ = 0.f;
}

float CharacterLocomotion::Yaw() const {
    const Vector3 f = GetTransform().Forward();
    float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    // Brings the atan2 result from -180..180 to 0..360, so -90 becomes 270.
    if (yaw < 0.f) yaw += 360.f;
    return yaw;
}

void CharacterLocomotion::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation,
                                                 bool snapAnimator, bool stopAllAbilities,
                                                 bool triggerEvents) {
    const Vector3 f = rotation * Forward();
    // A rotation looking straight up or down has no heading, so the current yaw is kept. Pitch and
    // roll are dropped, since the capsule stays upright.
    const float yaw = (std::fabs(f.x) + std::fabs(f.z) > 1e-6f) ? std::atan2(f.x, f.z) * kRadToDeg : Yaw();
    const Quaternion upright = AngleAxis(yaw, Up());
    GetTransform().SetPositionAndRotation(position, upright);
    // Momentum and unapplied yaw from the old place must not leak into the new one.
    velocity_ = Vector3{0.f};
    motorVelocity_ = Vector3{0.f};
    verticalSpeed_ = 0.f;
    pendingYaw_ = 0.f;
    // Synced here because the next Step may come later than a query against the new position.
    if (PhysicsWorld* physics = GetPhysics(GetWorld()); physics && capsule_) physics->SyncCollider(*capsule_);
    if (stopAllAbilities) StopAllAbilities();
    if (triggerEvents) onTeleport.Invoke(position, upright, snapAnimator);
}

void CharacterLocomotion::SetPosition(const Vector3& position, bool snapAnimator) {
    SetPositionAndRotation(position, GetTransform().Rotation(), snapAnimator);
}

bool CharacterLocomotion::SetMovementType(int index) {
    if (index < 0 || index >= static_cast<int>(movementTypes_.size())) return false;
    // Choosing the current type counts as success but raises no event.
    if (index == movementTypeIndex_) return true;
    movementTypeIndex_ = index;
    onMovementTypeChanged.Invoke(index);
    return true;
}

bool CharacterLocomotion::SetMovementType(std::string_view name) {
    for (size_t i = 0; i < movementTypes_.size(); ++i)
        if (movementTypes_[i].name == name) return SetMovementType(static_cast<int>(i));
    return false;
}

bool CharacterLocomotion::SetState(std::string_view name, bool active) {
    auto preset = std::find_if(statePresets_.begin(), statePresets_.end(),
                               [&](const StatePreset& s) { return s.name == name; });
    if (preset == statePresets_.end()) {
        GetWorld().Logger().Warningf("Character '{}' has no state preset '{}'", GetGameObject().Name(), name);
        return false;
    }
    auto it = std::find(activeStates_.begin(), activeStates_.end(), name);
    const bool was = it != activeStates_.end();
    // Asking for the state already in force succeeds without an event, so listeners hear real
    // changes only.
    if (was == active) return true;
    if (active)
        activeStates_.emplace_back(name);
    else
        activeStates_.erase(it);
    // Stops the character at once instead of at the next Step, so listeners of the callback below
    // already see zero velocity.
    if (active && preset->holdStill) {
        motorVelocity_ = Vector3{0.f};
        verticalSpeed_ = 0.f;
        velocity_ = Vector3{0.f};
    }
    onStateChanged.Invoke(preset->name, active);
    return true;
}

bool CharacterLocomotion::IsStateActive(std::string_view name) const {
    return std::find(activeStates_.begin(), activeStates_.end(), name) != activeStates_.end();
}

bool CharacterLocomotion::IsHeldStill() const {
    for (const StatePreset& s : statePresets_)
        if (s.holdStill && IsStateActive(s.name)) return true;
    return false;
}

std::vector<CharacterAbility*> CharacterLocomotion::Abilities() const {
    std::vector<CharacterAbility*> out;
    GetGameObject().GetComponentsInChildren<CharacterAbility>(out, true);
    return out;
}

void CharacterLocomotion::StopAllAbilities() {
    // This goes through StopAbility, so stop delays still apply and pending starts are cancelled.
    for (CharacterAbility* a : Abilities())
        if (a->IsActive() || a->IsStarting()) a->StopAbility();
}

// ---- movement ---------------------------------------------------------------------------------

CharacterLocomotion::CapsuleShape CharacterLocomotion::CapsuleAt(const Vector3& position) const {
    CapsuleShape c;
    const float radius = capsule_ ? capsule_->Radius() : 0.35f;
    // A height below two radii would make the half length negative and swap the two end spheres.
    // With height 1.8 and radius 0.35 the sphere centres lie 0.55 above and below the middle.
    const float height = std::max(capsule_ ? capsule_->Height() : 1.8f, 2.f * radius);
    const Vector3 centre = position + (capsule_ ? capsule_->Center() : Vector3{0.f, 0.9f, 0.f});
    const float half = height * 0.5f - radius;
    c.bottom = centre - Up() * half;
    c.top = centre + Up() * half;
    c.radius = radius;
    return c;
}

bool CharacterLocomotion::SweepCapsule(const Vector3& position, const Vector3& direction, float distance,
                                       float& hitDistance, Vector3& hitNormal) const {
    PhysicsWorld* physics = GetPhysics(GetWorld());
    // Without physics or distance the way counts as free. The two outputs are written only on a
    // hit, so callers must not read them otherwise.
    if (!physics || distance <= 0.f) return false;
    const CapsuleShape c = CapsuleAt(position);
    RaycastHit hit;
    if (!physics->CapsuleCast(c.bottom, c.top, c.radius, direction, hit, distance, collisionMask_,
                              QueryTriggerInteraction::Ignore, &GetTransform().Root()))
        return false;
    hitDistance = hit.distance;
    hitNormal = hit.normal;
    return true;
}

Vector3 CharacterLocomotion::Depenetrate(Vector3 position) const {
    PhysicsWorld* physics = GetPhysics(GetWorld());
    if (!physics) return position;
    ContactPoint contacts[8];
    // Contacts are gathered afresh in each pass, because a push out of one surface can press the
    // capsule into another.
    for (int iteration = 0; iteration < kDepenetrationIterations; ++iteration) {
        const CapsuleShape c = CapsuleAt(position);
        const int n = physics->CapsuleContacts(c.bottom, c.top, c.radius, contacts, 8, collisionMask_,
                                               QueryTriggerInteraction::Ignore, &GetTransform().Root());
        Vector3 push{0.f};
        for (int i = 0; i < n; ++i) {
            const float depth = -contacts[i].separation;
            // Overlaps up to 0.1 mm are tolerated.
            if (depth <= 1e-4f) continue;
            // Each contact pushes at least its depth along its normal (the largest push wins
            // per direction, so two contacts with one wall do not add up).
            const float already = glm::dot(push, contacts[i].normal);
            // For one wall reported at depths 0.03 and 0.05, the first contact pushes 0.03 and the
            // second adds the missing 0.02.
            if (already < depth) push += contacts[i].normal * (depth - already);
        }
        if (glm::dot(push, push) < 1e-10f) break;
        position += push;
    }
    return position;
}

bool CharacterLocomotion::Walkable(const Vector3& normal) const {
    // For a unit normal, y is the cosine of the slope angle: a limit of 45 degrees needs about
    // 0.707. The small tolerance keeps a slope exactly at the limit walkable.
    return normal.y >= std::cos(slopeLimit_ * kDegToRad) - 1e-4f;
}

Vector3 CharacterLocomotion::SlideMove(Vector3 position, Vector3 motion) {
    for (int iteration = 0; iteration < kSlideIterations; ++iteration) {
        const float length = glm::length(motion);
        if (length < 1e-6f) break;
        const Vector3 dir = motion / length;
        float hitDistance = 0.f;
        Vector3 normal{0.f};
        // The sweep looks one skin width beyond the motion, to notice a surface the capsule would
        // otherwise end up too close to.
        if (!SweepCapsule(position, dir, length + skinWidth_, hitDistance, normal)) {
            position += motion;
            break;
        }
        // With a skin of 0.02, a hit at 0.10 and a motion of 0.30, the capsule travels 0.08 and
        // 0.22 is left to slide. The clamp prevents backing up when it is already inside the skin.
        const float travel = std::clamp(hitDistance - skinWidth_, 0.f, length);
        position += dir * travel;
        Vector3 remaining = dir * (length - travel);
        if (!Walkable(normal)) {
            // Walls and steep slopes are not climbed: slide along them sideways only.
            normal.y = 0.f;
            const float len = glm::length(normal);
            // A flat ceiling has no sideways direction to slide along, so the move ends here.
            if (len < 1e-4f) break;
            normal /= len;
            remaining -= normal * glm::dot(remaining, normal);
            // Drops any climb picked up from a ramp in an earlier pass, so the wall cannot be
            // scaled with it.
            remaining.y = std::min(remaining.y, 0.f);
        } else {
            // On walkable ground the rest follows the surface, which carries the capsule up a
            // ramp.
            remaining -= normal * glm::dot(remaining, normal);
        }
        motion = remaining;
    }
    return position;
}

void CharacterLocomotion::Step(float dt) {
    if (dt <= 0.f || !capsule_) return;
    Transform& t = GetTransform();
    if (IsHeldStill()) {
        velocity_ = Vector3{0.f};
        motorVelocity_ = Vector3{0.f};
        verticalSpeed_ = 0.f;
        // Turns requested while held are discarded, so the character does not spin when released.
        pendingYaw_ = 0.f;
        return;
    }
    if (pendingYaw_ != 0.f) {
        t.SetRotation(AngleAxis(pendingYaw_, Up()) * t.Rotation());
        pendingYaw_ = 0.f;
    }
    const Vector3 start = t.Position();

    // Motor: the velocity follows the input, per local axis.
    float scale = motorThrottle_ * speedMultiplier_;
    if (movementTypeIndex_ >= 0 && movementTypeIndex_ < static_cast<int>(movementTypes_.size()))
        scale *= movementTypes_[static_cast<size_t>(movementTypeIndex_)].speedMultiplier;
    bool gravity = useGravity_;
    // Active presets combine: two multipliers of 0.5 give 0.25, and a single preset is enough to
    // switch gravity off.
    for (const StatePreset& s : statePresets_)
        if (IsStateActive(s.name)) {
            scale *= s.speedMultiplier;
            gravity = gravity && !s.disableGravity;
        }
    const Vector2 in = manualMove_ ? Vector2{0.f} : input_;
    const Quaternion yaw = AngleAxis(Yaw(), Up());
    // Input is in the character's own axes, x sideways and y forward, and yaw turns it into world
    // space. The acceleration value acts as the target speed per axis: 4 with full input asks for
    // 4 m/s before scaling.
    const Vector3 desired =
        yaw * Vector3{in.x * motorAcceleration_.x, 0.f, in.y * motorAcceleration_.z} * scale;
    // Closes a share of the gap each step: a response of 10 at 0.02 s covers 20%. The cap at 1
    // prevents overshoot on long steps.
    motorVelocity_ += (desired - motorVelocity_) * std::min(1.f, motorResponse_ * dt);
    // The blend never quite reaches zero, so tiny remainders are cut and a standing character
    // stops sweeping.
    if (glm::dot(motorVelocity_, motorVelocity_) < 1e-8f) motorVelocity_ = Vector3{0.f};

    PhysicsWorld* physics = GetPhysics(GetWorld());
    // Without physics there is no ground to find, so the character only moves horizontally.
    if (!physics) {
        t.SetPosition(start + motorVelocity_ * dt);
        velocity_ = motorVelocity_;
        return;
    }
    if (gravity) {
        // Uses the ground result of the previous step. On the ground the speed stays zero, so a
        // fall starts from rest.
        verticalSpeed_ = grounded_ ? 0.f : verticalSpeed_ + physics->Gravity().y * gravityScale_ * dt;
    } else {
        verticalSpeed_ = 0.f;
    }

    Vector3 position = Depenetrate(start);
    const Vector3 horizontal = motorVelocity_ * dt;
    const bool moving = glm::dot(horizontal, horizontal) > 1e-12f;

    // Step up: lift by the step height (less under a low ceiling), move, then come back down.
    float lift = 0.f;
    if (grounded_ && moving && stepOffset_ > 0.f) {
        float hitDistance;
        Vector3 normal;
        // The sweep includes the skin, which is then subtracted, so the raised capsule keeps its
        // gap to the ceiling.
        lift = SweepCapsule(position, Up(), stepOffset_ + skinWidth_, hitDistance, normal)
                   ? std::max(hitDistance - skinWidth_, 0.f)
                   : stepOffset_;
        position.y += lift;
    }
    if (moving) position = SlideMove(position, horizontal);

    const float fall = std::max(-verticalSpeed_ * dt, 0.f);
    // Snapping reaches one step height further down, which keeps a walking character on descending
    // stairs and slopes. A character already in the air gets none and must fall.
    const float snap = (grounded_ && gravity) ? stepOffset_ : 0.f;
    const float down = lift + snap + fall;
    // Ground contact has to be earned again by the downward sweep; without a walkable hit the
    // character counts as airborne.
    grounded_ = false;
    if (down > 0.f || gravity) {
        float hitDistance = 0.f;
        Vector3 normal{0.f};
        if (SweepCapsule(position, -Up(), down + skinWidth_, hitDistance, normal)) {
            // The drop undoes the lift as far as the ground allows: after a lift of 0.3 onto a 0.2
            // step, about 0.1 is taken back.
            const float drop = std::clamp(hitDistance - skinWidth_, 0.f, down);
            if (Walkable(normal)) {
                position.y -= drop;
                grounded_ = true;
                groundNormal_ = normal;
                verticalSpeed_ = 0.f;
            } else {
                // Steep ground below: no snapping onto it, only the fall.
                position.y -= std::min(drop, lift + fall);
                groundNormal_ = Up();
            }
        } else {
            // Nothing was hit, so the snap distance is left out. Walking off a ledge then begins a
            // fall instead of a sudden jump downwards.
            position.y -= lift + fall;
            groundNormal_ = Up();
        }
    }
    // Derived from the distance really covered, so a character pressed against a wall reports
    // little speed, and a push out of an overlap is included.
    velocity_ = (position - start) / dt;
    t.SetPosition(position);
    // Must follow the transform update, since the collider takes its place from there.
    physics->SyncCollider(*capsule_);
}

}  // namespace engine
