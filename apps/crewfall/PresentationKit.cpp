// The presentation kit and the game's keys.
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

void DemoKeys::Update() {
    World& world = GetWorld();
    TouchKit& kit = TouchKit::Of(world);
    // A played scene's HUD has its own map opener, with the match's rules (game::MiniMapManager).
    if (kit.GetKeyDown(KeyCode::E) && !world.Registry().Get<game::MiniMapManager>())
        if (MiniMap* map = MiniMap::Of(world)) map->ToggleSize();
    if (kit.GetKeyDown(KeyCode::F12)) world.fullScreen = !world.fullScreen;
}

}  // namespace crewfall
