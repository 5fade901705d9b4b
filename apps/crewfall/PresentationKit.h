// The game's presentation kit: one call that joins input, the UI toolkit, audio and the minimap to
// a world that already has its renderer, and builds the on-screen kit: the touch rig, the minimap
// and the looping music; also the E (map) and F12 (full screen) keys.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class World;
class GameObject;
class InputSystem;
class UiSystem;
class AudioSystem;
class MiniMap;
class MapItem;
class TouchControlRig;
class Canvas;
}  // namespace engine

namespace crewfall {

struct PresentationKitOptions {
    bool touchRig = true;
    bool minimap = true;
    const char* music = "IdleMusic";  // a clip name, or null for silence
};

struct PresentationKit {
    engine::InputSystem* input = nullptr;
    engine::UiSystem* ui = nullptr;
    engine::AudioSystem* audio = nullptr;
    engine::TouchControlRig* rig = nullptr;
    engine::MiniMap* map = nullptr;
};

// Installs input (fed by the renderer's window when there is one), UI, audio (straight to the
// null output when the renderer is headless) and the demo's kit. Install the renderer first.
PresentationKit InstallPresentationKit(engine::World& world, const PresentationKitOptions& options = {});

// The game's keys, read through the touch kit: E toggles the minimap's size, F12 full screen.
class DemoKeys : public engine::Component {
public:
    void Update() override;
};

}  // namespace crewfall
