#include "apps/crewfall/MatchView.h"

#include <memory>

#include "engine/core/World.h"
#include "engine/input/KeyCode.h"
#include "engine/input/TouchKit.h"
#include "engine/render/Camera.h"

namespace crewfall {

namespace {

// The touch kit (stick, on-screen buttons, keyboard, gamepad) read as the locomotion kit wants.
class TouchKitInputSource : public engine::IInputSource {
public:
    explicit TouchKitInputSource(engine::World& world) : world_(world) {}
    engine::Vector2 MoveVector() const override { return engine::TouchKit::Of(world_).Movement(); }
    engine::Vector2 LookDelta() const override { return engine::TouchKit::Of(world_).LookDelta(); }
    bool GetKeyDown(std::string_view key) const override {
        engine::KeyCode k = engine::KeyFromName(key);
        return k != engine::KeyCode::None && engine::TouchKit::Of(world_).GetKeyDown(k);
    }
    bool GetKey(std::string_view key) const override {
        engine::KeyCode k = engine::KeyFromName(key);
        return k != engine::KeyCode::None && engine::TouchKit::Of(world_).GetKey(k);
    }

private:
    engine::World& world_;
};

void GiveSceneAView(engine::World& world) {
    engine::Camera* cam = engine::Camera::Main(world);
    if (!cam) {
        auto* go = world.CreateObject("Main Camera");
        go->SetTag("MainCamera");
        go->GetTransform().SetPosition({0.f, 9.f, -12.f});
        go->GetTransform().SetEulerAngles({35.f, 0.f, 0.f});
        cam = go->AddComponent<engine::Camera>();
    }
    if (!cam->GetComponent<MatchCamera>()) cam->GetGameObject().AddComponent<MatchCamera>();
    if (world.FindObjectsOfType<engine::Light>().empty()) {
        auto* go = world.CreateObject("Sun");
        go->GetTransform().SetEulerAngles({55.f, -35.f, 0.f});
        go->AddComponent<engine::Light>();
    }
    if (world.FindObjectsOfType<engine::RenderSettings>().empty())
        world.CreateObject("Render Settings")->AddComponent<engine::RenderSettings>();
}

}  // namespace

engine::Component* MatchCamera::CameraComponent() { return GetComponent<engine::Camera>(); }

void InstallMatchView(engine::World& world) {
    if (!world.Registry().Get<engine::IInputSource>()) {
        auto& source = world.Registry().Adopt(std::unique_ptr<TouchKitInputSource>(new TouchKitInputSource(world)));
        world.Registry().Set<engine::IInputSource>(&source);
    }
    world.Scenes().sceneLoaded.Add([&world](engine::Scene&, engine::LoadSceneMode mode) {
        if (mode == engine::LoadSceneMode::Single) GiveSceneAView(world);
    });
}

}  // namespace crewfall
