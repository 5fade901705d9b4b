// Placing the camera each frame behind its target, or at the target's anchor in first person.
#include "engine/locomotion/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace engine {

// Places the camera once per frame from the target's yaw, the camera's own pitch and the current
// view type. LateUpdate and SnapToTarget both end in Place, which asks CameraAnchorPosition for
// the pivot, then backs away from it in third person or sits on it in first person. OnEnable
// raises a per-world count that input handlers compare to learn when a new search for a controller
// is worthwhile.
void to_json(Json& j, const ViewType& v) {
    j = Json{{"name", v.name}, {"firstPerson", v.firstPerson}};
}
void from_json(const Json& j, ViewType& v) {
    v.name = j.value("name", std::string{});
    v.firstPerson = j.value("firstPerson", false);
}

unsigned CameraControllerEpochOf(World& world) {
    const CameraControllerEpoch* epoch = world.Registry().Get<CameraControllerEpoch>();
    return epoch ? epoch->value : 0;
}

void CameraController::OnEnable() {
    Registry& registry = GetWorld().Registry();
    CameraControllerEpoch* epoch = registry.Get<CameraControllerEpoch>();
    if (!epoch) epoch = &registry.Emplace<CameraControllerEpoch>();
    ++epoch->value;
}

CameraController::CameraController() {
    viewTypes_ = {{"ThirdPerson", false}, {"FirstPerson", true}};
}

void CameraController::SetFollowTarget(Transform* target, bool snap) {
    target_.Reset(target);
    if (target && snap) SnapToTarget();
}

Transform* CameraController::CameraAnchor() const {
    Transform* target = target_.Get();
    if (!target || anchorName_.empty()) return nullptr;
    // Depth first, direct children first.
    std::vector<Transform*> open{target};
    // The list doubles as a queue: one level of the hierarchy is tested before the next, so the
    // shallowest match wins. Indexing, unlike an iterator, survives the reallocation push_back may
    // cause.
    for (size_t i = 0; i < open.size(); ++i)
        for (Transform* child : open[i]->Children()) {
            if (child->GetGameObject().Name() == anchorName_) return child;
            open.push_back(child);
        }
    return nullptr;
}

Vector3 CameraController::CameraAnchorPosition() const {
    if (Transform* anchor = CameraAnchor()) return anchor->Position();
    if (Transform* target = target_.Get()) return target->Position() + Up() * anchorHeight_;
    return GetTransform().Position();
}

void CameraController::SetViewType(int index) {
    if (viewTypes_.empty()) return;
    if (index < 0 || index >= static_cast<int>(viewTypes_.size()) || index == viewIndex_) return;
    const ViewType old = viewTypes_[static_cast<size_t>(viewIndex_)];
    // The index moves before either callback, so a listener that queries the controller already
    // sees the new view; the old type is kept as a copy.
    viewIndex_ = index;
    onViewTypeChanged.Invoke(old, false);
    onViewTypeChanged.Invoke(viewTypes_[static_cast<size_t>(index)], true);
    if (target_) SnapToTarget();
}

void CameraController::SetFirstPerson(bool firstPerson) {
    // If no view type matches, the current view stays.
    for (size_t i = 0; i < viewTypes_.size(); ++i)
        if (viewTypes_[i].firstPerson == firstPerson) {
            SetViewType(static_cast<int>(i));
            return;
        }
}

float CameraController::MinPitch() const {
    return IsFirstPerson() ? minPitch_ : thirdPersonMinPitch_;
}

float CameraController::MaxPitch() const {
    return IsFirstPerson() ? maxPitch_ : thirdPersonMaxPitch_;
}

void CameraController::AddPitch(float degrees) {
    pitch_ = std::clamp(pitch_ + degrees, MinPitch(), MaxPitch());
}

void CameraController::SnapToTarget() {
    Place(0.f, true);
}

Vector3 CameraController::Position() const {
    return GetTransform().Position();
}

void CameraController::LateUpdate() {
    Place(GetWorld().Time().DeltaTime(), false);
}

float CameraController::FreeDistance(const Vector3& from, const Vector3& direction, float distance) const {
    PhysicsWorld* physics = GetPhysics(GetWorld());
    Transform* target = target_.Get();
    if (!physics || !target || distance <= 0.f) return std::max(distance, 0.f);
    RaycastHit hit;
    if (physics->SphereCast(from, collisionRadius_, direction, hit, distance, collisionMask_,
                            QueryTriggerInteraction::Ignore, &target->Root()))
        return std::max(hit.distance - 0.05f, 0.f);
    return distance;
}

void CameraController::Place(float dt, bool snap) {
    Transform* target = target_.Get();
    if (!target || viewTypes_.empty()) return;
    // A pitch kept from the other view type comes back inside this one's limits.
    pitch_ = std::clamp(pitch_, MinPitch(), MaxPitch());
    const Vector3 f = target->Forward();
    const float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    Quaternion look = AngleAxis(yaw, Up()) * AngleAxis(pitch_, Right());
    const Vector3 anchor = CameraAnchorPosition();
    Transform& t = GetTransform();
    if (IsFirstPerson()) {
        currentDistance_ = 0.f;
        t.SetPositionAndRotation(anchor, look);
        return;
    }
    const Vector3 back = look * -Forward();
    // Walls between the character and the camera pull it in at once (a camera easing in would be
    // behind the wall for a few frames); with the way clear it eases back out.
    const float free = FreeDistance(anchor, back, distance_);
    const float blend = snap ? 1.f : 1.f - std::exp(-followSharpness_ * std::max(dt, 0.f));
    if (currentDistance_ < 0.f || free < currentDistance_ || snap)
        currentDistance_ = free;
    else
        currentDistance_ += (free - currentDistance_) * blend;
    Vector3 position = anchor + back * currentDistance_;
    if (currentDistance_ < minDistance_) {
        // No room behind the character (its back to a wall, a corner): rise over its head, as far
        // as the ceiling lets, and look down at it from there, still clear of the walls.
        const float lift = FreeDistance(anchor, Up(), liftHeight_);
        const Vector3 raised = anchor + Up() * lift;
        const float behind = FreeDistance(raised, back, minDistance_);
        position = raised + back * behind;
        const Vector3 toAnchor = anchor + f * 0.5f - position;
        if (glm::length(toAnchor) > 1e-3f) look = LookRotation(glm::normalize(toAnchor));
    }
    t.SetPositionAndRotation(position, look);
}

}  // namespace engine
