// The presentation kit and the demo controls.
#include "apps/crewfall/PresentationKit.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchKit.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "game/player/MiniMapManager.h"

namespace crewfall {

using namespace engine;

PresentationKit InstallPresentationKit(World& world, const PresentationKitOptions& options) {
    PresentationKit kit;
    RenderSystem* rs = world.Registry().Get<RenderSystem>();
    bool windowed = rs && !rs->IsHeadless();
    kit.input = &InstallInput(world, windowed ? &rs->GetWindow() : nullptr);
    kit.ui = &InstallUi(world);
    AudioOptions ao;
    ao.forceNullOutput = !windowed;
    // Nobody hears a headless game: its sounds still start and end on time, mixed at the lowest
    // rate OpenAL Soft takes rather than at 22 kHz (the mixing is most of an idle frame's sound).
    if (!windowed) ao.loopbackRate = 8000;
    kit.audio = &InstallAudio(world, ao);
    RegisterMinimapTypes(world);
    if (options.touchRig) {
        kit.rig = CreateDefaultTouchRig(world);
        // The controls stay on screen from scene to scene (the lobby, the match, back).
        world.DontDestroyOnLoad(&kit.rig->GetGameObject());
    }
    if (options.widgetPanel) kit.panel = BuildSampleWidgetPanel(world);
    if (options.minimap) kit.map = world.CreateObject("MiniMap")->AddComponent<MiniMap>();
    GameObject* keys = world.CreateObject("Demo Keys");
    keys->AddComponent<DemoKeys>();
    // The map key and F12 work in every scene, not only the first (the loader goes away).
    world.DontDestroyOnLoad(keys);
    if (options.music) {
        if (AudioClipPtr clip = ClipLibrary::Of(world).Find(options.music)) {
            auto* music = world.CreateObject("Music")->AddComponent<AudioSource>();
            music->_outputGroup = "Music";
            music->SetLoop(true);
            music->SetVolume(0.6f);
            music->SetClip(clip);
            music->Play();
        }
    }
    return kit;
}

MapItem* AddMapIcon(GameObject& character, const Color& color, const std::string& icon) {
    World& world = character.GetWorld();
    GameObject* obj = world.CreateObject(character.Name() + " Map Icon", &character.GetTransform());
    auto* item = obj->AddComponent<MapItem>();
    item->_icon = icon;
    item->_color = color;
    return item;
}

void TouchKitMover::Update() {
    World& world = GetWorld();
    Vector2 move = TouchKit::Of(world).Movement();
    float dt = world.Time().DeltaTime();
    moving_ = glm::length(move) > 0.05f;
    if (!moving_) {
        stepTimer_ = 0.f;
        return;
    }
    // Screen up is the camera's heading flattened onto the floor.
    Vector3 forward = Forward();
    if (Camera* cam = Camera::Main(world)) forward = cam->GetTransform().Forward();
    forward.y = 0.f;
    if (glm::length(forward) < 1e-3f) forward = Forward();
    forward = glm::normalize(forward);
    Vector3 right{forward.z, 0.f, -forward.x};
    Vector3 dir = forward * move.y + right * move.x;
    Transform& t = GetTransform();
    t.Translate(dir * _speed * dt);
    float want = std::atan2(dir.x, dir.z) * kRadToDeg;
    float have = t.EulerAngles().y;
    float step = _turnSpeed * dt;
    t.SetEulerAngles(Vector3{0.f, have + std::clamp(DeltaAngle(have, want), -step, step), 0.f});
    stepTimer_ -= dt;
    if (stepTimer_ <= 0.f) {
        stepTimer_ = _stepInterval / std::max(0.3f, glm::length(move));
        if (auto* audio = GetComponent<AudioSource>()) {
            constexpr const char* kSteps[] = {"Footstep", "Footstep2", "Footstep3"};
            audio->PlayOneShot(ClipLibrary::Of(world).Find(kSteps[world.Random().Range(0, 3)]), 0.8f);
        }
    }
}

void DemoKeys::Update() {
    World& world = GetWorld();
    TouchKit& kit = TouchKit::Of(world);
    // A played scene's HUD has its own map opener, with the match's rules (game::MiniMapManager).
    if (kit.GetKeyDown(KeyCode::E) && !world.Registry().Get<game::MiniMapManager>())
        if (MiniMap* map = MiniMap::Of(world)) map->ToggleSize();
    if (kit.GetKeyDown(KeyCode::F12)) world.fullScreen = !world.fullScreen;
}

}  // namespace crewfall
