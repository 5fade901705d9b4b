/*
 * Turns a camera's transform and settings into view and projection matrices, and converts between
 * world points, screen pixels and rays with them. The pixel size feeds both the aspect ratio and
 * the screen mapping, so a new target or viewport changes them together. Cameras, lights and
 * render settings join lists in the world's RenderWorld while enabled, and Main picks from the
 * camera list. The fog formula and the registration of fields by name are here too.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"

namespace engine {

// A target's own width wins; otherwise it is the viewport's share of the screen, cut to whole
// pixels: 1920 wide with a _rect.z of 0.25 gives 480. The minimum of 1 keeps ScreenPointToRay from
// dividing by zero, as the one in PixelHeight does for Aspect. _renderScale plays no part.
int Camera::PixelWidth() const {
    if (targetTexture) return targetTexture->Width();
    return std::max(1,
                    static_cast<int>(static_cast<float>(RenderWorld::Of(GetWorld()).screenWidth) * _rect.z));
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->Height();
    return std::max(1,
                    static_cast<int>(static_cast<float>(RenderWorld::Of(GetWorld()).screenHeight) * _rect.w));
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Vector3 p = t.Position();
    // Left-handed view: +X right, +Y up, +Z into the screen, as the game's coordinates are.
    return glm::lookAtLH(p, p + t.Forward(), t.Up());
}

Matrix4 Camera::ProjectionMatrix() const {
    // Near stays above zero and far beyond near whatever the fields hold, since both projections
    // divide by their difference. The NO variants map depth to -1..1, which ViewportPointToRay
    // counts on.
    float nearP = std::max(1e-4f, _nearClipPlane);
    float farP = std::max(nearP + 1e-3f, _farClipPlane);
    if (_orthographic) {
        // Half extents: a size of 5 at an aspect of 2 shows 20 by 10 world units.
        float h = _orthographicSize, w = h * Aspect();
        return glm::orthoLH_NO(-w, w, -h, h, nearP, farP);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(_fieldOfView, 1.f, 179.f)), Aspect(), nearP, farP);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector4 view = ViewMatrix() * Vector4(world, 1.f);
    Vector4 clip = ProjectionMatrix() * view;
    // The sign of w is kept, so in perspective a point behind the camera comes out mirrored, with
    // a negative z. Callers must look at z before they use x and y.
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    Vector2 ndc{clip.x / w, clip.y / w};
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(PixelWidth()),
            (ndc.y * 0.5f + 0.5f) * static_cast<float>(PixelHeight()), view.z};
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    Matrix4 inv = glm::inverse(ProjectionMatrix() * ViewMatrix());
    Vector2 ndc = viewport * 2.f - 1.f;
    // The same viewport point is unprojected at both ends of the depth range, which works for
    // either projection. The ray therefore starts on the near plane, not at the camera.
    Vector4 a = inv * Vector4(ndc, -1.f, 1.f);
    Vector4 b = inv * Vector4(ndc, 1.f, 1.f);
    Vector3 pa = Vector3(a) / a.w, pb = Vector3(b) / b.w;
    return Ray{pa, glm::normalize(pb - pa)};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    return ViewportPointToRay(
        {screen.x / static_cast<float>(PixelWidth()), screen.y / static_cast<float>(PixelHeight())});
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    Ray r = ScreenPointToRay({screen.x, screen.y});
    Vector3 fwd = GetTransform().Forward();
    if (_orthographic) {
        // Ray origin lies on the near plane; walk on to the asked depth.
        return r.origin + fwd * (screen.z - _nearClipPlane);
    }
    // Cosine of the angle between ray and view axis. Depth counts along the axis, so the ray must
    // be longer by 1 / cosine: 60 degrees off the axis, depth 10 takes 20 units.
    float along = glm::dot(r.direction, fwd);
    Vector3 p = GetTransform().Position();
    return p + r.direction * (screen.z / std::max(along, 1e-6f));
}

void Camera::Render() {
    if (RenderSystem* sys = RenderWorld::Of(GetWorld()).system) sys->RenderCamera(*this);
}

Camera* Camera::Main(World& world) {
    auto& rw = RenderWorld::Of(world);
    // The first tagged camera in list order wins, even one that draws into a target.
    for (Camera* c : rw.cameras)
        if (c->IsActiveAndEnabled() && c->GetGameObject().CompareTag("MainCamera")) return c;
    // The strict comparison below leaves ties to the earlier camera; the result is null when no
    // screen camera is enabled.
    Camera* best = nullptr;
    for (Camera* c : rw.cameras)
        if (c->IsActiveAndEnabled() && !c->targetTexture && (!best || c->_depth < best->_depth)) best = c;
    return best;
}

void Camera::Awake() {
    // A target set beforehand is kept. Each side is capped separately, so a request beyond 8192
    // can change its shape.
    if (!targetTexture && _targetWidth > 0 && _targetHeight > 0)
        targetTexture =
            std::make_shared<RenderTexture>(std::min(_targetWidth, 8192), std::min(_targetHeight, 8192), 16,
                                            GetGameObject().Name() + " Target");
}

void Camera::OnEnable() {
    RenderWorld::AddTo<Camera>(RenderWorld::Of(GetWorld()).cameras, this);
}
void Camera::OnDisable() {
    RenderWorld::RemoveFrom<Camera>(RenderWorld::Of(GetWorld()).cameras, this);
}
void Light::OnEnable() {
    RenderWorld::AddTo<Light>(RenderWorld::Of(GetWorld()).lights, this);
}
void Light::OnDisable() {
    RenderWorld::RemoveFrom<Light>(RenderWorld::Of(GetWorld()).lights, this);
}
void RenderSettings::OnEnable() {
    RenderWorld::AddTo<RenderSettings>(RenderWorld::Of(GetWorld()).settings, this);
}
void RenderSettings::OnDisable() {
    RenderWorld::RemoveFrom<RenderSettings>(RenderWorld::Of(GetWorld()).settings, this);
}

RenderSettings& RenderSettings::Of(World& world) {
    // Asking can change the world: without settings in force, an object is created for them.
    if (RenderSettings* s = RenderWorld::Of(world).Settings()) return *s;
    return *world.CreateObject("Render Settings")->AddComponent<RenderSettings>();
}

float FogFactor(FogMode mode, float distance, float start, float end, float density) {
    switch (mode) {
        case FogMode::None:
            return 1.f;
        case FogMode::Linear:
            // Start 20, end 80 and distance 50 give 30 / 60 = 0.5. When start and end nearly meet,
            // a hard step at the end distance replaces the division.
            return end - start > 1e-6f ? std::clamp((end - distance) / (end - start), 0.f, 1.f)
                                       : (distance < end ? 1.f : 0.f);
        case FogMode::Exponential:
            return std::clamp(std::exp(-density * distance), 0.f, 1.f);
        case FogMode::ExponentialSquared: {
            float d = density * distance;
            return std::clamp(std::exp(-d * d), 0.f, 1.f);
        }
    }
    // Reached when the plain int behind the mode holds a number outside the enum: no fog.
    return 1.f;
}

// Scenes may list fewer than 32 cull distances; the rest stay 0 (the far plane).
template <>
struct FieldCodec<std::array<float, 32>> {
    static void Read(const Json& j, std::array<float, 32>& value, LoadContext&) {
        if (!j.is_array() || j.size() > 32) throw std::invalid_argument("expected up to 32 distances");
        // Clears the old values first, so a shorter list leaves none of them behind.
        value.fill(0.f);
        for (size_t i = 0; i < j.size(); ++i)
            value[i] = j[i].get<float>();
    }
    static Json Write(const std::array<float, 32>& value) { return Json(value); }
};

// The FieldCodec specialisation must stay above this function, because registering
// _layerCullDistances is what needs it.
void RegisterCameraTypes(TypeRegistry& types) {
    types.Register<Camera>("Camera")
        .Field("_fieldOfView", &Camera::_fieldOfView)
        .Field("_nearClipPlane", &Camera::_nearClipPlane)
        .Field("_farClipPlane", &Camera::_farClipPlane)
        .Field("_orthographic", &Camera::_orthographic)
        .Field("_orthographicSize", &Camera::_orthographicSize)
        .Field("_depth", &Camera::_depth)
        .Field("_cullingMask", &Camera::_cullingMask)
        .Field("_backgroundColor", &Camera::_backgroundColor)
        .Field("_clearFlags", &Camera::_clearFlags)
        .Field("_rect", &Camera::_rect)
        .Field("_renderScale", &Camera::_renderScale)
        .Field("_fog", &Camera::_fog)
        .Field("_layerCullDistances", &Camera::_layerCullDistances)
        .Field("_targetWidth", &Camera::_targetWidth)
        .Field("_targetHeight", &Camera::_targetHeight)
        .Field("_showTargetOnScreen", &Camera::showTargetOnScreen)
        .Field("_redrawInterval", &Camera::_redrawInterval)
        .Method("Render", &Camera::Render);
    types.Register<Light>("Light").Field("_color", &Light::_color).Field("_intensity", &Light::_intensity);
    types.Register<RenderSettings>("RenderSettings")
        .Field("_ambientSkyColor", &RenderSettings::_ambientSkyColor)
        .Field("_ambientGroundColor", &RenderSettings::_ambientGroundColor)
        .Field("_fogMode", &RenderSettings::_fogMode)
        .Field("_fogColor", &RenderSettings::_fogColor)
        .Field("_fogStart", &RenderSettings::_fogStart)
        .Field("_fogEnd", &RenderSettings::_fogEnd)
        .Field("_fogDensity", &RenderSettings::_fogDensity);
}

}  // namespace engine
