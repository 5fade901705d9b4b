/*
 * Answers within one update whether a target is close enough, inside the view angle and
 * unobstructed, and stores the one it found for other tasks to read. OnUpdate picks the
 * candidates, either the bound object or the objects with a tag, and InReach tests each, leaving
 * the line cast until last. Inputs are resolved against the shared variables at every evaluation,
 * so a changed variable counts from the next one.
 */
#include "engine/bt/WithinDistance.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::bt {

void WithinDistance::Configure(TaskConfig& config) {
    config.Input("targetObject", targetObject_);
    config.Input("targetTag", targetTag_);
    config.Input("magnitude", magnitude_);
    config.Input("lineOfSight", lineOfSight_);
    config.Input("offset", offset_);
    config.Input("targetOffset", targetOffset_);
    config.Input("returnedObject", returnedObject_);
    config.Input("fieldOfViewAngle", fieldOfViewAngle_);
    config.Int("layerMask", layerMask_);
}

bool WithinDistance::InReach(GameObject& target) const {
    const SharedVariables& vars = Vars();
    const Vector3 from = Owner().GetTransform().Position();
    const Vector3 to = target.GetTransform().Position();
    const float m = magnitude_.Float(vars);
    const Vector3 d = to - from;
    // Compares squares to avoid a square root. The limit itself is outside: with a magnitude of 5,
    // a target exactly 5 away gives 25 >= 25 and fails.
    if (glm::dot(d, d) >= m * m) return false;
    const float fov = fieldOfViewAngle_.Float(vars);
    if (fov < 360.f) {
        Vector3 flat{d.x, 0.f, d.z};
        Vector3 forward = Owner().GetTransform().Forward();
        forward.y = 0.f;
        // Normalizing a near-zero vector would give unusable numbers, so a target straight above
        // or below passes the angle test, as does any target when the owner faces straight up or
        // down.
        if (glm::dot(flat, flat) > 1e-6f && glm::dot(forward, forward) > 1e-6f) {
            const float cosAngle = glm::dot(glm::normalize(flat), glm::normalize(forward));
            // The angle is the full width, so half lies on each side: 90 gives cos 45, about 0.71,
            // and a target 50 degrees off (about 0.64) is rejected. Height plays no part.
            if (cosAngle < std::cos(glm::radians(fov * 0.5f))) return false;
        }
    }
    if (!lineOfSight_.Bool(vars)) return true;
    PhysicsWorld* physics = GetPhysics(GetWorld());
    // Without a physics world nothing can block the view.
    if (!physics) return true;
    RaycastHit hit;
    const Vector3 eye = from + offset_.Vector(vars);
    const Vector3 seen = to + targetOffset_.Vector(vars);
    if (!physics->Linecast(eye, seen, hit, static_cast<std::uint32_t>(layerMask_), QueryTriggerInteraction::Ignore))
        return true;
    // Hitting the target itself (or the tree's own body) does not block the view.
    Transform* t = hit.GetTransform();
    if (!t) return true;
    Transform& root = t->Root();
    // Roots are compared because the collider hit may sit on a child of either object.
    return &root == &target.GetTransform().Root() || &root == &Owner().GetTransform().Root();
}

TaskStatus WithinDistance::OnUpdate() {
    SharedVariables& vars = Vars();
    if (GameObject* target = targetObject_.Object(vars)) {
        // A bound object decides the result alone; when it fails, the tag is not tried.
        if (target->ActiveInHierarchy() && InReach(*target)) {
            returnedObject_.Set(vars, Ref<GameObject>(target));
            return TaskStatus::Success;
        }
        return TaskStatus::Failure;
    }
    const std::string& tag = targetTag_.String(vars);
    if (tag.empty()) return TaskStatus::Failure;
    for (GameObject* candidate : GetWorld().FindGameObjectsWithTag(tag)) {
        // The first candidate in reach wins, in the order the world lists them, which need not be
        // the nearest.
        if (candidate == &Owner() || !InReach(*candidate)) continue;
        returnedObject_.Set(vars, Ref<GameObject>(candidate));
        return TaskStatus::Success;
    }
    return TaskStatus::Failure;
}

}  // namespace engine::bt
