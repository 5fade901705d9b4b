/*
 * Keeps the lists of enabled render components and decides what a camera sees. CollectVisible
 * builds the camera's clip matrix once and runs IsVisible on each candidate, with a distance limit
 * that callers usually take from FogLimit. ScreenCameras gives the drawing order.
 */
#include "engine/render/RenderWorld.h"

#include <cmath>

#include "engine/core/World.h"

namespace engine {

RenderWorld& RenderWorld::Of(World& world) {
    // Created on first use, so components can register themselves before a renderer is installed.
    if (auto* rw = world.Registry().Get<RenderWorld>()) return *rw;
    return world.Registry().Emplace<RenderWorld>();
}

bool RenderWorld::IsVisible(const Camera& camera, const Renderer& renderer, const Matrix4& viewProjection,
                            float maxDistance) {
    int layer = renderer.GetGameObject().Layer();
    // One bit per layer: mask 5 shows layers 0 and 2 and hides layer 1.
    if (((camera._cullingMask >> layer) & 1u) == 0) return false;
    Vector3 center = renderer.BoundsCenter();
    float radius = renderer.BoundsRadius();
    Vector3 camPos = camera.GetTransform().Position();
    float limit = camera._layerCullDistances[static_cast<size_t>(layer)];
    // A layer distance of 0 or less means the layer has none of its own and uses the far plane.
    if (limit <= 0.f) limit = camera._farClipPlane;
    limit = std::min({limit, camera._farClipPlane, maxDistance});
    // Distance to the nearest point of the bounds, so a long wall is not dropped by its centre.
    float distance = glm::length(center - camPos) - radius;
    if (distance > limit) return false;
    // Bounding sphere against the six frustum planes (Gribb-Hartmann from the clip matrix).
    const Matrix4& m = viewProjection;
    // glm indexes by column first, so a row is gathered across the four columns.
    Vector4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
    Vector4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
    Vector4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
    Vector4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
    const Vector4 planes[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (const Vector4& p : planes) {
        float len = glm::length(Vector3(p));
        if (len < 1e-8f) continue;
        // The planes face inwards, so a sphere is dropped once its centre lies more than a radius
        // behind one of them. Dividing by len turns the value into a real distance.
        if ((glm::dot(Vector3(p), center) + p.w) / len < -radius) return false;
    }
    return true;
}

void RenderWorld::CollectVisible(const Camera& camera, std::vector<Renderer*>& out, float maxDistance,
                                 bool details) const {
    out.clear();
    Matrix4 vp = camera.ProjectionMatrix() * camera.ViewMatrix();
    for (Renderer* r : renderers)
        if ((details || !r->_detail) && r->IsActiveAndEnabled() && IsVisible(camera, *r, vp, maxDistance))
            out.push_back(r);
}

float RenderWorld::FogLimit(const Camera& camera) const {
    RenderSettings* s = Settings();
    if (!camera._fog || !s) return 1e30f;
    // Solves for the distance where the fog factor falls to 1/256. At density 0.02 that is about
    // 277 units for exponential fog and 118 for the squared kind.
    const float ln256 = 5.545f;
    switch (s->Fog()) {
        case FogMode::Linear:
            return s->_fogEnd > s->_fogStart ? s->_fogEnd : 1e30f;
        case FogMode::Exponential:
            return s->_fogDensity > 0.f ? ln256 / s->_fogDensity : 1e30f;
        case FogMode::ExponentialSquared:
            return s->_fogDensity > 0.f ? std::sqrt(ln256) / s->_fogDensity : 1e30f;
        case FogMode::None:
            break;
    }
    return 1e30f;
}

std::vector<Camera*> RenderWorld::ScreenCameras() const {
    std::vector<Camera*> out;
    for (Camera* c : cameras)
        if (c->IsActiveAndEnabled() && (!c->targetTexture || c->showTargetOnScreen)) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->_depth < b->_depth; });
    return out;
}

}  // namespace engine
