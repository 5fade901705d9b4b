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

void CameraController::AddPitch(float degrees) {
    // With the default limits, 70 plus 10 degrees stops at 75.
    pitch_ = std::clamp(pitch_ + degrees, minPitch_, maxPitch_);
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

void CameraController::Place(float dt, bool snap) {
    Transform* target = target_.Get();
    if (!target || viewTypes_.empty()) return;
    const Vector3 f = target->Forward();
    // Only the heading is taken, so a tilted target does not tilt the camera. A forward of (1, 0,
    // 0) gives 90 degrees.
    const float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    const Quaternion look = AngleAxis(yaw, Up()) * AngleAxis(pitch_, Right());
    const Vector3 anchor = CameraAnchorPosition();
    Vector3 goal = anchor;
    if (!IsFirstPerson()) {
        const Vector3 back = look * -Forward();
        float distance = distance_;
        // Keep walls between the target and the camera out of the view.
        if (PhysicsWorld* physics = GetPhysics(GetWorld())) {
            RaycastHit hit;
            // The target's own hierarchy is excluded, or its colliders would block the cast at
            // once. A hit at 2 m puts the camera at 1.95 m.
            if (physics->SphereCast(anchor, collisionRadius_, back, hit, distance_, collisionMask_,
                                    QueryTriggerInteraction::Ignore, &target->Root()))
                distance = std::max(hit.distance - 0.05f, 0.f);
        }
        goal = anchor + back * distance;
    }
    Transform& t = GetTransform();
    // The exponential makes smoothing independent of frame rate. At sharpness 12 and 1/60 s the
    // camera covers about 18% of the gap; a snap covers all of it.
    const float blend = snap ? 1.f : 1.f - std::exp(-followSharpness_ * std::max(dt, 0.f));
    // First person skips the blend, since a lagging eye point would trail behind the head.
    const Vector3 position = IsFirstPerson() ? goal : glm::mix(t.Position(), goal, blend);
    t.SetPositionAndRotation(position, look);
}

}  // namespace engine
