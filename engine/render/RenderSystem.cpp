/*
 * Turns a world's cameras and renderers into views and draw items once a frame and hands them to a
 * backend. Start picks the backend, EarlyFrame refreshes the window size, and Render runs
 * DrawScreen, which calls DrawCamera for its cameras; that culls through the shared RenderWorld
 * and lets BuildItems fill the item list. The visible_ and items_ buffers are reused from camera
 * to camera, so their contents hold just for the current one. Start must run before Render, since
 * drawing uses backend_ without a check. Enlarged screenshots go through DrawScreen again.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Effects.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/NullBackend.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void RegisterRenderTypes(World& world) {
    TypeRegistry& types = world.Types();
    // MeshRenderer stands for the whole set: once it is known, a second call registers nothing.
    if (types.Find("MeshRenderer")) return;
    RegisterRendererTypes(types);
    RegisterCameraTypes(types);
    RegisterEffectTypes(types);
}

RenderSystem& InstallRenderer(World& world, const RendererOptions& options) {
    RegisterRenderTypes(world);
    MaterialLibrary::Of(world);
    auto& sys = world.Registry().Adopt(std::make_unique<RenderSystem>(world, options));
    std::string error;
    // A failed Start has still set the null backend, so the system is added and used either way.
    if (!sys.Start(error)) world.Logger().Warningf("No window ({}); running headless", error);
    world.AddSystem(&sys);
    return sys;
}

RenderSystem::RenderSystem(World& world, const RendererOptions& options)
    : world_(world), options_(options), scene_(RenderWorld::Of(world)) {
    // The requested size stands until an opened window reports its drawable size; a headless run
    // keeps it.
    scene_.system = this;
    scene_.screenWidth = options.width;
    scene_.screenHeight = options.height;
}

RenderSystem::~RenderSystem() {
    world_.RemoveSystem(this);
    // Another render system may have taken over the scene since, and its pointer must stay.
    if (scene_.system == this) scene_.system = nullptr;
    // The backend goes before the window, because its GL objects belong to the context that
    // closing the window ends.
    backend_.reset();
    window_.Close();
}

bool RenderSystem::Start(std::string& error) {
    if (!options_.headless) {
        WindowOptions wo;
        wo.title = options_.title;
        wo.width = options_.width;
        wo.height = options_.height;
        wo.vsync = options_.vsync;
        wo.hidden = options_.hiddenWindow;
        wo.msaaSamples = options_.msaaSamples;
        if (window_.Open(wo, error)) {
            backend_ = MakeGlBackend(window_.Samples(), error);
            if (backend_) {
                scene_.screenWidth = window_.DrawableWidth();
                scene_.screenHeight = window_.DrawableHeight();
                world_.Logger().Infof("Rendering with {} at {}x{}, {}x multisampling", backend_->Describe(),
                                      scene_.screenWidth, scene_.screenHeight, window_.Samples());
                return true;
            }
            // The window opened but no GL backend could be made on it, so it is closed and IsOpen
            // stays false for the later frame steps.
            window_.Close();
        }
    }
    backend_ = std::make_unique<NullBackend>();
    // The null backend counts as success only when headless was asked for; otherwise the caller
    // gets false and the reason in error.
    return options_.headless;
}

int RenderSystem::ScreenWidth() const {
    return scene_.screenWidth;
}
int RenderSystem::ScreenHeight() const {
    return scene_.screenHeight;
}

void RenderSystem::EarlyFrame(World& world) {
    if (!window_.IsOpen()) return;
    // PumpEvents returning false asks the world to quit, unless a quit is already under way.
    if (!window_.PumpEvents() && !world.QuitRequested()) world.Quit();
    if (world.fullScreen != lastFullScreen_) {
        window_.SetFullScreen(world.fullScreen);
        lastFullScreen_ = world.fullScreen;
    }
    // Read again after a possible full screen switch, so the cameras of this frame use the current
    // size.
    scene_.screenWidth = window_.DrawableWidth();
    scene_.screenHeight = window_.DrawableHeight();
}

SceneLighting RenderSystem::Lighting() const {
    SceneLighting l;
    if (Light* light = scene_.MainLight()) {
        l.lightDirection = light->GetTransform().Forward();
        l.lightColor = light->_color;
        l.lightIntensity = light->_intensity;
    } else {
        // Without a light only the direction is replaced; colour and intensity keep the
        // SceneLighting defaults, as do ambient and fog when the scene has no settings.
        l.lightDirection = Euler(55.f, -35.f, 0.f) * Forward();
    }
    if (RenderSettings* s = scene_.Settings()) {
        l.ambientSky = s->_ambientSkyColor;
        l.ambientGround = s->_ambientGroundColor;
        l.fogMode = s->Fog();
        l.fogColor = s->_fogColor;
        l.fogStart = s->_fogStart;
        l.fogEnd = s->_fogEnd;
        l.fogDensity = s->_fogDensity;
    }
    return l;
}

void RenderSystem::BuildItems(const Camera& camera, const std::vector<Renderer*>& visible,
                              std::vector<DrawItem>& items, bool shadowMap, bool effects) {
    items.clear();
    const Transform& ct = camera.GetTransform();
    Vector3 camPos = ct.Position(), camFwd = ct.Forward();
    // The camera's own rotation, applied to each particle, turns its quad parallel to the picture
    // plane.
    Matrix4 billboard = glm::mat4_cast(ct.Rotation());
    // Depth is measured along the viewing direction, not as straight distance: a point 10 units
    // ahead and 3 to the side has depth 10. Points behind the camera come out negative.
    auto depthOf = [&](const Vector3& p) { return glm::dot(p - camPos, camFwd); };
    MaterialPtr fallback;
    for (Renderer* r : visible) {
        MeshPtr mesh = r->DrawMesh();
        if (!mesh) continue;
        const auto& mats = r->SharedMaterials();
        // Touches of light (the pools under a room's lamps) go with the effects setting.
        if (!effects && !mats.empty() && mats[0] && mats[0]->GetFloat("_EffectsOnly", 0.f) > 0.f) continue;
        if (mats.empty() || !mats[0]) {
            if (!fallback) fallback = MaterialLibrary::Of(world_).FindOrDefault("Default", nullptr);
        }
        // Picks the material for a slot. An index past the end takes the last material, and an
        // empty list or a null entry takes the default one, which is looked up at most once per
        // call of BuildItems.
        auto slot = [&](size_t i) -> const Material* {
            if (mats.empty()) return fallback.get();
            const MaterialPtr& m = mats[std::min(i, mats.size() - 1)];
            if (m) return m.get();
            if (!fallback) fallback = MaterialLibrary::Of(world_).FindOrDefault("Default", nullptr);
            return fallback.get();
        };
        if (auto* shadow = dynamic_cast<BlobShadow*>(r)) {
            // Real shadows replace the discs; a disc under a character would darken it twice.
            if (shadowMap) continue;
            DrawItem it{mesh.get(),
                        0,
                        slot(0),
                        shadow->ShadowMatrix(),
                        Color(1.f, 1.f, 1.f, shadow->_opacity),
                        r,
                        depthOf(shadow->BoundsCenter())};
            items.push_back(it);
            continue;
        }
        if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
            for (const Particle& p : ps->Particles()) {
                // The share of its life a particle has used, with a lifetime of 0 counting as
                // finished so nothing divides by zero. At age 1 of 4, k is 0.25, and a size going
                // from 0.2 to 1.0 is then 0.4.
                float k = p.lifetime > 0.f ? std::clamp(p.age / p.lifetime, 0.f, 1.f) : 1.f;
                float size = glm::mix(p.size, ps->_endSize, k);
                Color c = glm::mix(p.color, ps->_endColor, k);
                // Applied to a vertex from right to left: scale, then turn to the camera, then
                // move. Another order would scale or rotate the particle's position too.
                Matrix4 m = glm::translate(Matrix4(1.f), p.position) * billboard;
                m = glm::scale(m, Vector3(size));
                items.push_back({mesh.get(), 0, slot(0), m, c, r, depthOf(p.position)});
            }
            continue;
        }
        Matrix4 model = r->GetTransform().LocalToWorldMatrix();
        float depth = depthOf(r->BoundsCenter());
        // A mesh without a submesh list still counts as one, which also keeps subs - 1 from
        // wrapping below zero.
        size_t subs = std::max<size_t>(1, mesh->submeshes.size());
        // With 2 submeshes and 3 materials there are 3 passes over submeshes 0, 1 and 1, the last
        // marked as overlay. With 3 submeshes and 1 material the passes are 0, 1 and 2, all with
        // that material and none an overlay.
        size_t passes = std::max(subs, mats.size());
        for (size_t i = 0; i < passes; ++i) {
            // Extra materials draw the last submesh again (outline overlays); extra submeshes
            // take the last material, so a one-material hat is drawn whole.
            items.push_back({mesh.get(), static_cast<int>(std::min(i, subs - 1)), slot(i), model, Color(1.f),
                             r, depth, i >= subs});
        }
    }
}

namespace {
// The camera's viewport rectangle in pixels of a screen this size.
void PlaceOnScreen(CameraView& v, const Camera& camera, int screenW, int screenH) {
    // The rectangle is in fractions of the screen: (0.75, 0.75, 0.25, 0.25) on 1280x720 gives x
    // 960, y 540, width 320 and height 180. Fractions of a pixel are cut off, and the size stays
    // at least 1 so a tiny rectangle is not empty.
    v.x = static_cast<int>(camera._rect.x * static_cast<float>(screenW));
    v.y = static_cast<int>(camera._rect.y * static_cast<float>(screenH));
    v.width = std::max(1, static_cast<int>(camera._rect.z * static_cast<float>(screenW)));
    v.height = std::max(1, static_cast<int>(camera._rect.w * static_cast<float>(screenH)));
}
}  // namespace

void RenderSystem::DrawCamera(Camera& camera, int screenW, int screenH, int offscreenScale) {
    // A screen camera given a target just before it draws (a resolution manager's swap) still
    // belongs on the screen: its picture is shown there, upscaled.
    bool screenCamera = !camera.targetTexture;
    const double now = world_.Time().UnscaledTime();
    // With an interval of 0.5 and a redraw at 10.0, a frame at 10.3 reuses the picture and one at
    // 10.5 draws anew. A negative redrawnAt or a clock that went backwards forces a redraw, and so
    // does an enlarged screenshot.
    if (camera.targetTexture && camera.showTargetOnScreen && camera._redrawInterval > 0.f && offscreenScale == 1 &&
        camera.redrawnAt >= 0.0 && now - camera.redrawnAt < camera._redrawInterval && now >= camera.redrawnAt) {
        // Between redraws its last picture is shown again: nothing is culled, sorted or drawn.
        CameraView v;
        v.cameraName = camera.GetGameObject().Name();
        v.target = camera.targetTexture.get();
        v.showTargetOnScreen = true;
        v.reuseTarget = true;
        PlaceOnScreen(v, camera, screenW, screenH);
        items_.clear();
        backend_->DrawView(v, Lighting(), items_);
        // The skipped camera still gets its stats entry, with nothing drawn. Its onPreRender and
        // onPostRender are not raised on this path.
        CameraFrameStats st;
        st.camera = v.cameraName;
        stats_.push_back(std::move(st));
        return;
    }
    camera.redrawnAt = now;
    // Handlers run before culling and before the view is filled in, so a moved camera or a swapped
    // target takes effect in this same draw. screenCamera was read earlier on purpose and keeps
    // the state from before the swap.
    camera.onPreRender.Invoke(camera);
    // Culling only matters to a backend that draws: a headless host leaves it to LastFrameStats.
    const bool draws = backend_->TakesItems();
    // Detail renderers follow the effects setting on every camera, so the minimap's picture keeps
    // the look of the screen's.
    if (draws)
        scene_.CollectVisible(camera, visible_, scene_.FogLimit(camera), RenderQuality::Effects(world_.Prefs()));
    else
        visible_.clear();
    // Only what the player looks at gets the shadow map: the minimap and task pictures are small
    // and would pay a second depth pass for nothing.
    bool shadowMap = screenCamera && !camera._orthographic &&
                     RenderQuality::Shadows(world_.Prefs()) == ShadowQuality::Map;
    // A camera that came in with a target builds its items without effects: renderers marked
    // _EffectsOnly and the detail pictures are left out whatever the setting says.
    bool effects = screenCamera && RenderQuality::Effects(world_.Prefs());
    if (draws)
        BuildItems(camera, visible_, items_, shadowMap, effects);
    else
        items_.clear();

    CameraView v;
    v.cameraName = camera.GetGameObject().Name();
    v.view = camera.ViewMatrix();
    v.projection = camera.ProjectionMatrix();
    v.position = camera.GetTransform().Position();
    v.clear = camera.ClearFlags();
    v.clearColor = camera._backgroundColor;
    v.fog = camera._fog;
    v.target = camera.targetTexture.get();
    // The second condition covers the target swapped in by onPreRender: the camera had none on
    // entry, so its picture has to be brought to the screen.
    v.showTargetOnScreen = camera.targetTexture && (camera.showTargetOnScreen || screenCamera);
    v.shadowMap = shadowMap;
    v.details = effects;
    PlaceOnScreen(v, camera, screenW, screenH);
    // A screenshot draws larger anyway; a reduced scale would only blur it.
    v.renderScale = offscreenScale > 1 ? 1.f : std::clamp(camera._renderScale, 0.05f, 1.f);
    backend_->DrawView(v, Lighting(), items_);

    CameraFrameStats st;
    st.camera = v.cameraName;
    // These are the renderers that passed culling, not the ones that gave items: a blob disc
    // replaced by the shadow map is still listed, while drawCalls does not count it.
    st.drawn = std::vector<const Renderer*>(visible_.begin(), visible_.end());
    st.drawCalls = static_cast<int>(items_.size());
    // The index is taken before the push below, so it is the one this camera's entry is about to
    // get.
    if (!draws) uncounted_.emplace_back(stats_.size(), Ref<Camera>(&camera));
    stats_.push_back(std::move(st));
    camera.onPostRender.Invoke(camera);
}

void RenderSystem::DrawScreen(int screenW, int screenH, int scale) {
    // Cameras that draw into targets first (minimap, task pictures), then the screen's in depth order.
    std::vector<Camera*> targets;
    for (Camera* c : scene_.cameras)
        if (c->IsActiveAndEnabled() && c->targetTexture && !c->showTargetOnScreen) targets.push_back(c);
    // The stable sort keeps cameras of equal depth in registration order, so their order does not
    // change between frames.
    std::stable_sort(targets.begin(), targets.end(),
                     [](Camera* a, Camera* b) { return a->_depth < b->_depth; });
    // An enlarged picture skips these cameras; their targets keep what was last drawn into them.
    if (scale == 1)
        for (Camera* c : targets)
            DrawCamera(*c, screenW, screenH, scale);
    // ScreenCameras returns its own list, so a handler that enables or disables a camera does not
    // disturb this loop.
    for (Camera* c : scene_.ScreenCameras())
        DrawCamera(*c, screenW, screenH, scale);
}

const std::vector<CameraFrameStats>& RenderSystem::LastFrameStats() const {
    // Culls with the camera and scene as they are at the time of the call, so ask before things
    // move on. A camera destroyed meanwhile gets an empty list, and drawCalls stays 0.
    for (auto& [index, camera] : uncounted_) {
        std::vector<Renderer*> visible;
        if (camera)
            scene_.CollectVisible(*camera, visible, scene_.FogLimit(*camera), RenderQuality::Effects(world_.Prefs()));
        stats_[index].drawn.assign(visible.begin(), visible.end());
    }
    // Makes the next call return the finished lists without culling again.
    uncounted_.clear();
    return stats_;
}

void RenderSystem::Render(World&) {
    stats_.clear();
    uncounted_.clear();
    int w = ScreenWidth(), h = ScreenHeight();
    backend_->BeginFrame(w, h);
    DrawScreen(w, h, 1);
    onDrawOverlay.Invoke();
    // Taken after drawing, so a request made by a camera or overlay handler is served in this
    // frame. One made while the shots are written waits for the next.
    auto shots = std::move(pendingShots_);
    pendingShots_.clear();
    for (auto& shot : shots) {
        std::string error;
        bool ok;
        if (shot.multiplier <= 1) {
            std::vector<std::uint8_t> rgba;
            // Reads the finished screen, overlay included, which is why the shots come after
            // onDrawOverlay and before the buffers are swapped.
            ok = backend_->ReadScreen(w, h, rgba) && WritePng(shot.path, w, h, rgba, &error);
        } else {
            ok = SaveScreenshot(shot.path, shot.multiplier, &error);
        }
        if (!ok) world_.Logger().Errorf("Screenshot {} failed: {}", shot.path, error);
    }
    backend_->EndFrame();
    // TakeErrors runs each frame even after the third warning, so old errors do not pile up in the
    // backend.
    if (std::string errors = backend_->TakeErrors(); !errors.empty() && glErrorsLogged_ < 3) {
        // A few lines say something is wrong on this device without flooding the log every frame.
        world_.Logger().Warningf("The graphics device reported errors this frame: {}", errors);
        ++glErrorsLogged_;
    }
    if (window_.IsOpen()) window_.SwapBuffers();
    ++framesDrawn_;
}

void RenderSystem::RenderCamera(Camera& camera) {
    // Goes through the same path as a frame, so the redraw interval applies and a stats entry is
    // added, which lasts until the next Render clears it.
    DrawCamera(camera, ScreenWidth(), ScreenHeight(), 1);
}

bool RenderSystem::SaveScreenshot(const std::string& path, int multiplier, std::string* error) {
    multiplier = std::clamp(multiplier, 1, 8);
    int w = ScreenWidth() * multiplier, h = ScreenHeight() * multiplier;
    // Comes before any state is changed, so a failure here has nothing to restore.
    if (!backend_->BeginOffscreen(w, h)) {
        if (error)
            *error = "cannot make an offscreen picture of " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    int oldW = scene_.screenWidth, oldH = scene_.screenHeight;
    // While the picture is drawn, ScreenWidth and ScreenHeight report its size: 2560x1440 for a
    // 1280x720 screen at multiplier 2.
    scene_.screenWidth = w;
    scene_.screenHeight = h;
    // Render calls this in mid-frame, so the frame's stats are set aside and put back; otherwise
    // the screenshot's cameras would replace them.
    auto keepStats = std::move(stats_);
    auto keepUncounted = std::move(uncounted_);
    stats_.clear();
    uncounted_.clear();
    DrawScreen(w, h, multiplier);
    stats_ = std::move(keepStats);
    uncounted_ = std::move(keepUncounted);
    // Restored before the picture is read, so the early return below leaves the right size behind.
    scene_.screenWidth = oldW;
    scene_.screenHeight = oldH;
    std::vector<std::uint8_t> rgba;
    if (!backend_->ReadOffscreen(rgba)) {
        if (error) *error = "cannot read the picture back";
        return false;
    }
    return WritePng(path, w, h, rgba, error);
}

void RenderSystem::RequestScreenshot(std::string path, int multiplier) {
    pendingShots_.push_back({std::move(path), std::clamp(multiplier, 1, 8)});
}

}  // namespace engine
