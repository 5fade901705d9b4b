// A camera: what part of the world is drawn (culling mask, per-layer cull distances, near/far),
// how (field of view or orthographic size, clear colour, depth order) and where: the screen, a
// render target (minimap, task pictures), or the screen through a reduced-resolution target
// that is upscaled (render scale), which is how phones keep their frame rate.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class TypeRegistry;
class World;

enum class CameraClearFlags { Color = 0, Depth = 1, Nothing = 2 };

struct Ray {
    Vector3 origin{0.f};
    Vector3 direction{0.f, 0.f, 1.f};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float _fieldOfView = 60.f;  // vertical, degrees
    float _nearClipPlane = 0.1f;
    float _farClipPlane = 300.f;
    bool _orthographic = false;
    float _orthographicSize = 5.f;  // half the view height in world units
    float _depth = 0.f;             // lower depth draws first
    std::uint32_t _cullingMask = 0xFFFFFFFFu;
    Color _backgroundColor{0.08f, 0.09f, 0.14f, 1.f};
    int _clearFlags = 0;                // CameraClearFlags
    Vector4 _rect{0.f, 0.f, 1.f, 1.f};  // normalised viewport: x, y, width, height
    float _renderScale = 1.f;           // < 1: drawn smaller and upscaled to the screen
    bool _fog = true;                   // applies the scene's fog (minimaps turn it off)
    // Per layer: drawn only within this distance; 0 means the far plane.
    std::array<float, 32> _layerCullDistances{};

    // Scenes may ask for a render target by size (a minimap camera); made when the camera wakes.
    int _targetWidth = 0;
    int _targetHeight = 0;

    // The render target, or null for the screen.
    RenderTexturePtr targetTexture;
    // With a target: also show the target on the screen (upscaled) after drawing into it. A screen
    // camera that receives a target in onPreRender is shown on the screen too (and loses the
    // target again when the listener clears it in onPostRender).
    bool showTargetOnScreen = false;
    // A camera shown through its target may redraw it only every this many seconds (0: every
    // frame), the last picture shown again in between: a slow backdrop behind a menu costs a
    // fraction of a frame.
    float _redrawInterval = 0.f;
    // When its target was last drawn (unscaled seconds; below zero: never).
    double redrawnAt = -1.0;

    CameraClearFlags ClearFlags() const { return static_cast<CameraClearFlags>(_clearFlags); }
    void SetClearFlags(CameraClearFlags f) { _clearFlags = static_cast<int>(f); }

    // Pixel size of what the camera draws: its target's, else its viewport on the screen.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix() const;
    // Screen points are in pixels of the camera's view with (0, 0) at the bottom left, z the
    // distance along the view direction.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Ray ScreenPointToRay(const Vector2& screen) const;
    Ray ViewportPointToRay(const Vector2& viewport) const;

    // Draws this camera once now (a camera disabled so that it only renders on request, like a
    // slow minimap). Does nothing without a renderer.
    void Render();

    // Raised around every render of this camera (resolution managers swap targets here).
    Callback<Camera&> onPreRender;
    Callback<Camera&> onPostRender;

    // The enabled camera tagged "MainCamera", or else the enabled screen camera of lowest depth.
    static Camera* Main(World& world);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Directional light plus the scene's ambient light.
class Light : public Component {
public:
    Color _color{1.f, 0.96f, 0.9f, 1.f};
    float _intensity = 0.8f;
    // The light shines along its object's forward.
    void OnEnable() override;
    void OnDisable() override;
};

enum class FogMode { None = 0, Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// The scene's ambient light and fog (one per scene; the last enabled one wins).
class RenderSettings : public Component {
public:
    Color _ambientSkyColor{0.42f, 0.45f, 0.55f, 1.f};
    Color _ambientGroundColor{0.2f, 0.19f, 0.2f, 1.f};
    int _fogMode = 0;  // FogMode
    Color _fogColor{0.08f, 0.09f, 0.14f, 1.f};
    float _fogStart = 20.f;
    float _fogEnd = 80.f;
    float _fogDensity = 0.02f;

    FogMode Fog() const { return static_cast<FogMode>(_fogMode); }
    // The settings in force, or new ones on a "Render Settings" object of the active scene when
    // the scene has none (scene scripts that change the fog call this).
    static RenderSettings& Of(World& world);
    void OnEnable() override;
    void OnDisable() override;
};

// Fog factor (1 = no fog, 0 = all fog) at a distance; the same formula the shaders use.
float FogFactor(FogMode mode, float distance, float start, float end, float density);

void RegisterCameraTypes(TypeRegistry& types);

}  // namespace engine
