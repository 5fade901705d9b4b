/*
 * Draws cameras on their own schedule and holds the small screen and scene helpers. CameraRenderer
 * and BlurLayer both switch a camera off in Awake, so that the engine skips it, and call Render
 * from Update when a countdown runs out. The first counts scaled game time, the second unscaled
 * time. BlurLayer also builds its camera and target texture and publishes the texture by name. The
 * remaining components set values on the world or ask it for another scene.
 */
#include "game/runtime/DisplayComponents.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderWorld.h"
#include "game/settings/MainSettings.h"

namespace game {

void CameraRenderer::Awake() {
    _camera.Reset(GetComponent<engine::Camera>());
    // Drawn on request only, not by the engine every frame.
    if (engine::Camera* camera = _camera.Get()) camera->SetEnabled(false);
    // Starts at a random point of the period so that several such cameras do not all draw in the
    // same frame.
    _renderRate.ResetRandom();
}

void CameraRenderer::Update() {
    if (!_renderRate.Tick(true)) return;
    if (engine::Camera* camera = _camera.Get()) camera->Render();
}

void BlurLayer::Awake() {
    engine::World& world = GetWorld();
    engine::Camera* main = engine::Camera::Main(world);
    // As a child of the main camera with a neutral local pose, the new camera sees from the same
    // viewpoint and follows it. Without a main camera the object has no parent.
    engine::GameObject* object =
        world.CreateObject("BlurLayerCamera", main ? &main->GetTransform() : nullptr);
    object->GetTransform().SetLocalPosition(engine::Vector3{0.f});
    object->GetTransform().SetLocalRotation(engine::Quaternion{1.f, 0.f, 0.f, 0.f});
    engine::Camera* camera = object->AddComponent<engine::Camera>();
    camera->SetEnabled(false);
    camera->_cullingMask = _renderLayers;
    const auto& screen = engine::RenderWorld::Of(world);
    // A scale of 0.25 on a 1920 x 1080 screen gives 480 x 270. The lower bound of 1 keeps the
    // texture from getting a zero side when the product truncates to 0.
    const int w = std::max(1, static_cast<int>(_resolution * static_cast<float>(screen.screenWidth)));
    const int h = std::max(1, static_cast<int>(_resolution * static_cast<float>(screen.screenHeight)));
    _renderTexture = std::make_shared<engine::RenderTexture>(w, h, 0, _layerName);
    _renderTexture->filter = _filter;
    _renderTexture->generateMipMaps = _mipMaps;
    camera->targetTexture = _renderTexture;
    engine::MaterialLibrary::Of(world).SetGlobalTexture(_layerName, _renderTexture);
    _camera.Reset(camera);
}

void BlurLayer::Update() {
    // The countdown starts at 0, so the first Update draws. The overshoot is dropped: with a rate
    // of 0.05 and frames of 0.02 s it goes 0.03, 0.01, -0.01 and draws every third frame.
    _currentUpdateRate -= GetWorld().Time().UnscaledDeltaTime();
    if (_currentUpdateRate > 0.f) return;
    _currentUpdateRate = _updateRate;
    if (engine::Camera* camera = _camera.Get()) camera->Render();
}

void SetFps60::Start() {
    GetWorld().targetFrameRate = 60;
}

void AppControlsManager::Update() {
    engine::World& world = GetWorld();
    if (engine::Input::Of(world).GetKeyDown(_fullScreenKey)) world.fullScreen = !world.fullScreen;
}

void ChangeScene::MainMenu() {
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    if (!settings) {
        GetWorld().Logger().Error("ChangeScene: the main settings are not loaded; no main menu to go to");
        return;
    }
    Change(settings->MainMenuScene());
}

void ChangeScene::Change(std::string sceneName) {
    GetWorld().Scenes().LoadScene(sceneName);
}

void RegisterDisplayComponents(engine::World& world) {
    auto& types = world.Types();
    types.Register<CameraRenderer>("CameraRenderer").Field("_renderRate", &CameraRenderer::_renderRate);
    types.Register<BlurLayer>("BlurLayer")
        .Field("_resolution", &BlurLayer::_resolution)
        .Field("_filter", &BlurLayer::_filter)
        .Field("_layerName", &BlurLayer::_layerName)
        .Field("_updateRate", &BlurLayer::_updateRate)
        .Field("_mipMaps", &BlurLayer::_mipMaps)
        .Field("_renderLayers", &BlurLayer::_renderLayers);
    types.Register<SetFps60>("SetFps60");
    types.Register<AppControlsManager>("AppControlsManager")
        .Field("_fullScreenKey", &AppControlsManager::_fullScreenKey);
    types.Register<ChangeScene>("ChangeScene")
        .Method("MainMenu", &ChangeScene::MainMenu)
        .Method("Change", &ChangeScene::Change);
}

}  // namespace game
