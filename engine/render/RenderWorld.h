// A world's render state: the enabled renderers, cameras, lights and render settings (they add
// themselves while enabled), the screen size, the world's meshes and the visibility rule every
// backend shares (culling mask, per-layer distances, far plane, view frustum).
#pragma once

#include <algorithm>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class World;
class RenderSystem;

class RenderWorld {
public:
    static RenderWorld& Of(World& world);

    int screenWidth = 1280;
    int screenHeight = 720;
    MeshLibrary meshes;
    RenderSystem* system = nullptr;  // set while a renderer is installed

    std::vector<Renderer*> renderers;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<RenderSettings*> settings;

    template <class T>
    static void AddTo(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    template <class T>
    static void RemoveFrom(std::vector<T*>& list, T* item) {
        std::erase(list, item);
    }

    // The renderers the camera draws, in registration order. Nothing beyond `maxDistance` (where
    // the fog has hidden everything) is drawn either, nor, without `details`, a detail renderer.
    void CollectVisible(const Camera& camera, std::vector<Renderer*>& out, float maxDistance = 1e30f,
                        bool details = true) const;
    static bool IsVisible(const Camera& camera, const Renderer& renderer, const Matrix4& viewProjection,
                          float maxDistance = 1e30f);
    // Distance at which the scene's fog leaves less than one step of colour (infinite without fog).
    float FogLimit(const Camera& camera) const;
    // Screen cameras sorted by depth (targets excluded).
    std::vector<Camera*> ScreenCameras() const;
    Light* MainLight() const { return lights.empty() ? nullptr : lights.front(); }
    RenderSettings* Settings() const { return settings.empty() ? nullptr : settings.back(); }
};

}  // namespace engine
