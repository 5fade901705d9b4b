// Render scale and frame rate of one game camera: below a scale of 1 the camera draws into a
// smaller target (rebuilt when the screen changes size) that the engine shows upscaled; the
// frame rate is the application's target rate.
#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace engine {
class World;
}

namespace game {

class CameraSettings : public engine::Component {
public:
    bool _autoApply = false;
    int _fps = 30;
    float _resolution = 0.8f;
    engine::Ref<engine::Camera> _camera;
    engine::RenderTexturePtr _renderTexture;
    int _width = 0;
    int _height = 0;

    void SetResolution(float scale);
    void SetFrameRate(int fps);
    const engine::RenderTexturePtr& Target() const { return _renderTexture; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Around each render of the camera (public for the render-path tests).
    void BeforeRender(engine::Camera& camera);
    void AfterRender(engine::Camera& camera);

private:
    void Build();
    engine::Routine ApplyFrameRateNextFrame();
    engine::SubscriptionId pre_ = 0;
    engine::SubscriptionId post_ = 0;
};

}  // namespace game
