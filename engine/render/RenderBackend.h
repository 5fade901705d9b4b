// What the render system hands a backend: per camera, a view and the draw items that survived
// culling, with the light and fog. The GL backend draws them; the null backend only records
// them, so headless runs and tests see exactly what would have been drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Renderer;

struct DrawItem {
    const Mesh* mesh = nullptr;
    int submesh = 0;
    const Material* material = nullptr;
    Matrix4 model{1.f};
    Color tint{1.f};  // multiplies the material colour (particles fade with it)
    const Renderer* renderer = nullptr;
    float viewDepth = 0.f;  // for sorting transparent items
    // Drawn by a material slot beyond the mesh's submeshes (a highlight over the body): an outline
    // material then draws only its hull.
    bool overlay = false;
};

struct SceneLighting {
    Vector3 lightDirection{0.3f, -1.f, 0.4f};  // travels along this direction
    Color lightColor{1.f};
    float lightIntensity = 1.f;
    Color ambientSky{0.5f, 0.55f, 0.65f, 1.f};
    Color ambientGround{0.25f, 0.25f, 0.25f, 1.f};
    FogMode fogMode = FogMode::None;
    Color fogColor{0.f, 0.f, 0.f, 1.f};
    float fogStart = 20.f, fogEnd = 80.f, fogDensity = 0.02f;
};

struct CameraView {
    std::string cameraName;
    Matrix4 view{1.f};
    Matrix4 projection{1.f};
    Vector3 position{0.f};
    CameraClearFlags clear = CameraClearFlags::Color;
    Color clearColor{0.f, 0.f, 0.f, 1.f};
    bool fog = true;
    // Where: a target texture, or the screen rectangle in pixels (x, y from the bottom left).
    RenderTexture* target = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    // For a screen camera drawn through a smaller target: the scale (1 draws directly).
    float renderScale = 1.f;
    // A target camera that is also shown on the screen at (x, y, width, height).
    bool showTargetOnScreen = false;
    // The key light casts real shadows from a depth picture drawn before this view (the high
    // setting, screen cameras only); otherwise characters stand on their blob shadows.
    bool shadowMap = false;
    // Materials multiply in their detail picture ("_DetailTex", tiled every "_DetailScale" world
    // units); off in the low setting.
    bool details = true;
    // Shows the target's last picture on the screen without drawing into it (no items).
    bool reuseTarget = false;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual bool IsHeadless() const = 0;
    // The device and API version, for the log ("llvmpipe (LLVM 15.0.6, 256 bits), 4.5 (Core Profile) Mesa").
    virtual std::string Describe() const = 0;
    // Frame on a screen (or the offscreen picture of a screenshot) of this size.
    virtual void BeginFrame(int width, int height) = 0;
    // False when the items of a view would go nowhere: the renderer then still culls (its frame
    // stats stay true) but builds no draw items and hands DrawView an empty list.
    virtual bool TakesItems() const { return true; }
    // Draws one camera's items (opaque ones first in the given order, then transparent ones).
    virtual void DrawView(const CameraView& view, const SceneLighting& lighting,
                          const std::vector<DrawItem>& items) = 0;
    virtual void EndFrame() = 0;
    // Offscreen frames for screenshots: Begin binds a picture of that size as the screen,
    // Read copies it out (RGBA8, top row first) and returns to the real screen.
    virtual bool BeginOffscreen(int width, int height) = 0;
    virtual bool ReadOffscreen(std::vector<std::uint8_t>& rgba) = 0;
    // The current screen's pixels (RGBA8, top row first), after the frame was drawn.
    virtual bool ReadScreen(int width, int height, std::vector<std::uint8_t>& rgba) = 0;
    // Errors the device reported since the last call ("" when none), for the log.
    virtual std::string TakeErrors() { return {}; }
};

}  // namespace engine
