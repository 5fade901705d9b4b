/*
 * Renders a camera at a fraction of its pixel size and sets the world's target frame rate. Build
 * makes the scaled texture, BeforeRender puts it on the camera and AfterRender takes it off again,
 * so the camera holds it only while rendering. With _autoApply both settings take effect on their
 * own at startup; the two setters apply theirs at once.
 */
#include "game/runtime/CameraSettings.h"

#include "engine/core/World.h"

namespace game {

void CameraSettings::Awake() {
    engine::Camera* camera = GetComponent<engine::Camera>();
    _camera.Reset(camera);
    if (!camera) return;
    pre_ = camera->onPreRender.Add([this](engine::Camera& c) { BeforeRender(c); });
    post_ = camera->onPostRender.Add([this](engine::Camera& c) { AfterRender(c); });
    if (_autoApply) Build();
}

void CameraSettings::Start() {
    if (_autoApply) StartRoutine(ApplyFrameRateNextFrame());
}

engine::Routine CameraSettings::ApplyFrameRateNextFrame() {
    // Waiting a frame lets _fps replace rates set by others during the first one. It is read after
    // the wait, so a SetFrameRate call in between is kept.
    co_await engine::NextFrame{};
    GetWorld().targetFrameRate = _fps;
}

void CameraSettings::OnDestroy() {
    if (engine::Camera* camera = _camera.Get()) {
        camera->onPreRender.Remove(pre_);
        camera->onPostRender.Remove(post_);
        // Clears the target only when it is this component's own texture, leaving one set by other
        // code in place.
        if (camera->targetTexture && camera->targetTexture == _renderTexture) camera->targetTexture.reset();
    }
}

void CameraSettings::SetResolution(float scale) {
    _resolution = scale;
    Build();
}

void CameraSettings::SetFrameRate(int fps) {
    _fps = fps;
    GetWorld().targetFrameRate = fps;
}

void CameraSettings::Build() {
    engine::Camera* camera = _camera.Get();
    // Dropped first, so each early return below leaves no texture and BeforeRender then sets no
    // target.
    _renderTexture.reset();
    if (!camera) return;
    _width = camera->PixelWidth();
    _height = camera->PixelHeight();
    if (_resolution == 1.f) return;  // full scale draws straight to the screen: no target to keep
    // Cut to whole pixels: 1920 by 1080 at 0.5 gives 960 by 540. A very small scale can reach 0,
    // which the check below turns away.
    const int w = static_cast<int>(_resolution * static_cast<float>(_width));
    const int h = static_cast<int>(_resolution * static_cast<float>(_height));
    if (w <= 0 || h <= 0) return;
    _renderTexture = std::make_shared<engine::RenderTexture>(w, h, 16, GetGameObject().Name() + " (scaled)");
    _renderTexture->filter = engine::TextureFilter::Point;
}

void CameraSettings::BeforeRender(engine::Camera& camera) {
    if (_resolution == 1.f || !_renderTexture) return;
    // The texture was sized for the stored width and height, so a change means rebuilding it
    // before this render uses it.
    if (camera.PixelWidth() != _width || camera.PixelHeight() != _height) {
        GetWorld().Logger().Info("Resized");
        Build();
        if (!_renderTexture) return;
    }
    camera.targetTexture = _renderTexture;
}

void CameraSettings::AfterRender(engine::Camera& camera) {
    if (_resolution == 1.f) return;
    // Taken off before the size is read, so the stored size is measured without the scaled target.
    camera.targetTexture.reset();
    _width = camera.PixelWidth();
    _height = camera.PixelHeight();
}

}  // namespace game
