/*
 * Implements the camera-based widgets and the random rectangle, and registers them together with
 * the plain data holder. A click passes through two casts: the first finds the spot on the
 * picture's surface, and the second starts from the picture's own camera at the matching pixel and
 * reports what it meets. The shaker works every frame from an origin transform and the strength
 * last given to Shake. Both take the task camera from TaskViewCamera at the time of use and do
 * nothing while there is none.
 */
#include "game/tasks/minigames/CameraWidgets.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/tasks/minigames/TaskPointer.h"

namespace game {

namespace {
// How far the picture surface may be from the task camera, and the second camera's reach.
constexpr float kPlaneReach = 10.f;
constexpr float kPictureReach = 1000.f;
// Size of the stack buffer for the first cast. The picture surface has to be among the hits that
// fit in it to be found.
constexpr int kPlaneCandidates = 16;
}  // namespace

// ---- picker ----

void CameraRaycaster::Start() {
    // Keeps at least one slot even when _maxHits is zero or negative, so an empty buffer can mean
    // that Start has not run yet.
    _collisionHits.assign(static_cast<size_t>(std::max(_maxHits, 1)), engine::RaycastHit{});
}

// An empty filter lets every collider through; a null collider never passes.
bool CameraRaycaster::Passes(const engine::Collider* collider) const {
    return collider && (_tagFilter.empty() || collider->GetGameObject().CompareTag(_tagFilter));
}

void CameraRaycaster::Trigger() {
    engine::World& world = GetWorld();
    engine::Camera* view = TaskViewCamera(world);
    engine::PhysicsWorld* physics = engine::GetPhysics(world);
    if (!view || !physics) return;
    const engine::Ray ray = view->ScreenPointToRay(engine::Input::Of(world).PointerScreenPoint());
    // Both click events go out before the surface is looked for, so listeners also hear clicks
    // that miss the picture or come while _plane or _camera is unset.
    _onClick.Invoke();
    OnClickAt.Invoke(ray.origin);

    engine::Collider* plane = _plane.Get();
    engine::Camera* picture = _camera.Get();
    if (!plane || !picture) return;
    // Only the picture's surface counts on the way in.
    engine::RaycastHit candidates[kPlaneCandidates];
    // Searches all layers and includes triggers, so the surface may be a trigger on any layer.
    // _layer applies to the second cast alone.
    const int found = physics->RaycastAll(ray.origin, ray.direction, candidates, kPlaneCandidates, kPlaneReach,
                                          engine::kAllLayers, engine::QueryTriggerInteraction::Collide);
    const engine::RaycastHit* onPlane = nullptr;
    for (int i = 0; i < found && !onPlane; ++i)
        if (candidates[i].collider == plane) onPlane = &candidates[i];
    if (!onPlane) return;
    engine::Vector2 uv = onPlane->textureCoord;
    if (!onPlane->hasTextureCoord) {
        // A box or quad surface without coordinates: its local face spans -0.5..0.5.
        const engine::Vector3 local = plane->GetTransform().InverseTransformPoint(onPlane->point);
        // Moves the centre-based range to 0..1: a local point of (0.25, -0.5) becomes (0.75, 0).
        uv = engine::Vector2{local.x + 0.5f, local.y + 0.5f};
    }
    // Scales to the second camera's own pixels, not the screen's: with a picture 400 wide and 200
    // high, (0.75, 0.5) gives pixel (300, 100).
    const engine::Vector2 screen{uv.x * float(picture->PixelWidth()), uv.y * float(picture->PixelHeight())};
    const engine::Ray through = picture->ScreenPointToRay(screen);

    // Covers a Trigger that arrives before Start. The buffer is not resized later, so _maxHits has
    // to be set before its first use.
    if (_collisionHits.empty()) Start();
    // The tag is tested after the cast, so colliders that fail it still take up slots in the
    // buffer.
    if (_maxHits > 1) {
        const int hits = physics->RaycastAll(through.origin, through.direction, _collisionHits.data(),
                                             static_cast<int>(_collisionHits.size()), kPictureReach, _layer);
        for (int i = 0; i < hits; ++i)
            if (Passes(_collisionHits[i].collider)) _onHit.Invoke(&_collisionHits[i].collider->GetGameObject());
        return;
    }
    engine::RaycastHit hit;
    // Just the one returned hit is tested against the tag. If it fails, nothing is reported, even
    // when a matching collider lies behind it.
    if (physics->Raycast(through.origin, through.direction, hit, kPictureReach, _layer) && Passes(hit.collider))
        _onHit.Invoke(&hit.collider->GetGameObject());
}

// ---- shaker ----

void TaskCameraShaker::Update() {
    engine::Transform* origin = _origin.Get();
    engine::Camera* camera = TaskViewCamera(GetWorld());
    if (!origin || !camera) return;
    // The offset is added to the origin and not to the camera's last position, so jolts do not add
    // up. With _magnitude 0.5 and _multiplier 0.2 the camera stays within 0.1 of the origin; with
    // _multiplier 0 it sits exactly on it.
    const engine::Vector3 jolt = GetWorld().Random().InsideUnitSphere() * (_magnitude * _multiplier);
    camera->GetTransform().SetPosition(origin->Position() + jolt);
}

// ---- data holders ----

engine::Vector2 VirtualArea::GetRandomPoint() const {
    engine::Random& random = GetWorld().Random();
    // Takes two draws, x first. In the default area, draws of 0.5 and 0.2 give the point (2.5, 1).
    return engine::Vector2{_area.x + random.Value() * _area.z, _area.y + random.Value() * _area.w};
}

void RegisterCameraWidgets(engine::World& world) {
    world.Types()
        .Register<CameraRaycaster>("CameraRaycaster")
        .Field("_plane", &CameraRaycaster::_plane)
        .Field("_camera", &CameraRaycaster::_camera)
        .Field("_layer", &CameraRaycaster::_layer)
        .Field("_tagFilter", &CameraRaycaster::_tagFilter)
        .Field("_maxHits", &CameraRaycaster::_maxHits)
        .Field("_onHit", &CameraRaycaster::_onHit)
        .Field("_onClick", &CameraRaycaster::_onClick)
        .Method("Trigger", &CameraRaycaster::Trigger);
    world.Types()
        .Register<TaskCameraShaker>("TaskCameraShaker")
        .Field("_magnitude", &TaskCameraShaker::_magnitude)
        .Field("_origin", &TaskCameraShaker::_origin)
        .Field("_multiplier", &TaskCameraShaker::_multiplier)
        .Method("Shake", &TaskCameraShaker::Shake);
    world.Types().Register<VirtualArea>("VirtualArea").Field("_area", &VirtualArea::_area);
    world.Types()
        .Register<UIPhysicsObject>("UIPhysicsObject")
        .Field("_radius", &UIPhysicsObject::_radius)
        .Field("_drag", &UIPhysicsObject::_drag)
        .Field("_bounciness", &UIPhysicsObject::_bounciness);
}

}  // namespace game
