// The camera rig of the local character: follows a target in third person (behind and above it,
// never inside a wall or the character itself: pulled in at once when something comes between,
// lifted over the character's head when there is no room behind it, eased back out) or sits at
// the target's camera anchor in first person. It moves the Transform of its own object; the
// renderer's Camera component sits on that object.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Json.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Transform;
class TypeRegistry;
void RegisterLocomotionTypes(TypeRegistry& types);

struct ViewType {
    std::string name;
    bool firstPerson = false;
};
void to_json(Json& j, const ViewType& v);
void from_json(const Json& j, ViewType& v);

// Counts the camera controllers a world has enabled so far. Input handlers that found no
// controller look again only when it changed (a level loaded, a camera was spawned), so a
// headless host full of bots does not search the scene every frame.
struct CameraControllerEpoch {
    unsigned value = 0;
};
// The world's count (0 before any controller was enabled).
unsigned CameraControllerEpochOf(World& world);

class CameraController : public Component {
public:
    CameraController();

    // The transform followed (the character's root); null leaves the camera where it is.
    Transform* FollowTarget() const { return target_.Get(); }
    void SetFollowTarget(Transform* target, bool snap = true);
    // The point the camera orbits in third person and sits at in first person: the target's
    // descendant named `anchorName` ("CameraAnchor"), else the target lifted by `anchorHeight`.
    Vector3 CameraAnchorPosition() const;
    Transform* CameraAnchor() const;

    // View types: index 0 third person and index 1 first person by default.
    const std::vector<ViewType>& ViewTypes() const { return viewTypes_; }
    int ViewTypeIndex() const { return viewIndex_; }
    const ViewType& CurrentViewType() const { return viewTypes_[static_cast<size_t>(viewIndex_)]; }
    // Switches view; listeners hear (old type, false) and then (new type, true). Same type or
    // an index out of range: nothing.
    void SetViewType(int index);
    bool IsFirstPerson() const { return CurrentViewType().firstPerson; }
    // Switches to the first first-person (or third-person) view type.
    void SetFirstPerson(bool firstPerson);

    // Layers whose colliders pull the third-person camera in front of them (the level's walls).
    void SetCollisionMask(std::uint32_t mask) { collisionMask_ = mask; }
    std::uint32_t CollisionMask() const { return collisionMask_; }
    // Metres behind the anchor in third person.
    void SetDistance(float distance) { distance_ = distance; }

    float Pitch() const { return pitch_; }
    // Tilts the view, within the current view's limits (a third-person camera never dips under
    // the character's feet to stare at the ceiling).
    void AddPitch(float degrees);
    // The pitch range of the current view type.
    float MinPitch() const;
    float MaxPitch() const;
    // Metres from the anchor to the camera in third person as placed last (after walls).
    float CurrentDistance() const { return currentDistance_; }
    // Puts the camera at its goal at once (no smoothing).
    void SnapToTarget();

    Vector3 Position() const;

    // (view type, activated)
    Callback<const ViewType&, bool> onViewTypeChanged;

    void OnEnable() override;
    void LateUpdate() override;

private:
    friend void RegisterLocomotionTypes(TypeRegistry& types);
    void Place(float dt, bool snap);
    // The farthest the camera can stand from `from` along `direction`, up to `distance`, with its
    // sphere clear of the walls (not of the target).
    float FreeDistance(const Vector3& from, const Vector3& direction, float distance) const;

    Ref<Transform> target_;
    std::string anchorName_ = "CameraAnchor";
    float anchorHeight_ = 1.6f;
    float distance_ = 4.f;
    float pitch_ = 20.f;
    float minPitch_ = -60.f;  // first person
    float maxPitch_ = 75.f;
    float thirdPersonMinPitch_ = -10.f;
    float thirdPersonMaxPitch_ = 60.f;
    // Closer than this the camera would stand in the character's body: it rises over the head.
    float minDistance_ = 1.2f;
    float liftHeight_ = 1.1f;  // metres over the anchor at most, less under a low ceiling
    float followSharpness_ = 12.f;  // 1/s
    float collisionRadius_ = 0.2f;
    float currentDistance_ = -1.f;  // eased back out after a wall pulled it in; <0 before the first place
    std::uint32_t collisionMask_ = 1u;  // the default layer only: walls, not players
    std::vector<ViewType> viewTypes_;
    int viewIndex_ = 0;
};

}  // namespace engine
