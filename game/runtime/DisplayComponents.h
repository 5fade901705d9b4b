// Small display components: a camera drawn at a fixed rate, a low-resolution copy of some layers
// for blur effects, a fixed 60 frames per second, the full-screen key, and scene switching.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Camera.h"
#include "game/runtime/TimerField.h"

namespace engine {
class World;
}

namespace game {

class CameraRenderer : public engine::Component {
public:
    Kelvane::Utilities::Timer _renderRate{0.1f};
    engine::Ref<engine::Camera> _camera;

    void Awake() override;
    void Update() override;
};

class BlurLayer : public engine::Component {
public:
    float _resolution = 0.25f;
    engine::TextureFilter _filter = engine::TextureFilter::Bilinear;
    std::string _layerName = "BlurLayer";
    float _updateRate = 0.05f;
    bool _mipMaps = false;
    std::uint32_t _renderLayers = 1u;
    float _currentUpdateRate = 0.f;
    engine::Ref<engine::Camera> _camera;
    engine::RenderTexturePtr _renderTexture;

    void Awake() override;
    void Update() override;
};

class SetFps60 : public engine::Component {
public:
    void Start() override;
};

class AppControlsManager : public engine::Component {
public:
    engine::KeyCode _fullScreenKey = engine::KeyCode::F12;

    void Update() override;
};

class ChangeScene : public engine::Component {
public:
    // The main settings' main menu scene.
    void MainMenu();
    void Change(std::string sceneName);
};

void RegisterDisplayComponents(engine::World& world);

}  // namespace game
