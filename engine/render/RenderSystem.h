// The renderer of a world: a WorldSystem that pumps the window's events in the frame's early
// turn and draws every camera in the render turn, through the GL backend in a window or the
// null backend when headless. Install it once per world with InstallRenderer; it registers
// itself in the world's Registry (RenderSystem) together with the render component types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Window.h"

namespace engine {

class Camera;
class RenderWorld;

struct RendererOptions {
    bool headless = true;
    int width = 1280;
    int height = 720;
    std::string title = "Crewfall";
    bool vsync = true;
    bool hiddenWindow = false;
    int msaaSamples = 4;  // window and screenshots
};

// What the last frame drew, per camera (tests and the debug window read it).
struct CameraFrameStats {
    std::string camera;
    std::vector<const Renderer*> drawn;
    int drawCalls = 0;  // items handed to the backend (none to a backend that takes none)
};

class RenderSystem final : public WorldSystem {
public:
    RenderSystem(World& world, const RendererOptions& options);
    ~RenderSystem() override;

    // False when the window could not open (then the null backend is used and a warning logged).
    bool Start(std::string& error);

    void EarlyFrame(World& world) override;
    void Render(World& world) override;

    bool IsHeadless() const { return backend_ == nullptr || backend_->IsHeadless(); }
    Window& GetWindow() { return window_; }
    RenderBackend& Backend() { return *backend_; }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // Draws one camera now (Camera::Render).
    void RenderCamera(Camera& camera);

    // Writes the scene as seen by the screen cameras at `multiplier` times the screen size to a
    // PNG file; false with a reason on failure. The UI is not in this picture.
    bool SaveScreenshot(const std::string& path, int multiplier, std::string* error = nullptr);
    // Writes the next frame as shown (the UI included) once it is drawn, at `multiplier` times
    // the screen size (a multiplier above 1 draws the scene larger without the UI).
    void RequestScreenshot(std::string path, int multiplier = 1);

    // Raised after the cameras, before the picture is shown: the UI toolkit draws here.
    Callback<> onDrawOverlay;
    // When nothing is drawn (a headless backend that takes no items) the frame culls nothing:
    // what each camera would have drawn is worked out here, when someone asks.
    const std::vector<CameraFrameStats>& LastFrameStats() const;
    std::int64_t FramesDrawn() const { return framesDrawn_; }

private:
    void DrawCamera(Camera& camera, int screenW, int screenH, int offscreenScale);
    void DrawScreen(int screenW, int screenH, int scale);
    void BuildItems(const Camera& camera, const std::vector<Renderer*>& visible,
                    std::vector<DrawItem>& items, bool shadowMap, bool effects);
    SceneLighting Lighting() const;

    World& world_;
    RendererOptions options_;
    Window window_;
    std::unique_ptr<RenderBackend> backend_;
    RenderWorld& scene_;
    mutable std::vector<CameraFrameStats> stats_;
    // The cameras of stats_ not yet culled (a frame that drew nothing), by their index there.
    mutable std::vector<std::pair<size_t, Ref<Camera>>> uncounted_;
    std::vector<Renderer*> visible_;
    std::vector<DrawItem> items_;
    std::int64_t framesDrawn_ = 0;
    struct PendingShot {
        std::string path;
        int multiplier;
    };
    std::vector<PendingShot> pendingShots_;
    bool lastFullScreen_ = false;
    int glErrorsLogged_ = 0;
};

// Makes the world's renderer (registered in its Registry, added as a system) and registers the
// render component types. A window that cannot open falls back to headless with a warning.
RenderSystem& InstallRenderer(World& world, const RendererOptions& options);
// Registers MeshRenderer, Camera, Light, RenderSettings, BlobShadow and ParticleSystem (also
// usable without a renderer, so headless tools can load scenes).
void RegisterRenderTypes(World& world);

// Writes RGBA8 pixels (top row first) as a PNG; false with a reason on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error);

}  // namespace engine
