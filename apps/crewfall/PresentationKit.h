// The game's presentation kit: one call that joins input, the UI toolkit, audio and the minimap to
// a world that already has its renderer, and builds the on-screen kit: the touch rig, the sample
// widget panel, the minimap and the looping music. Also the small demo controls that use them: a
// mover that walks a character with the stick or WASD, and the E (map) and F12 (full screen) keys.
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
    bool widgetPanel = true;
    bool minimap = true;
    const char* music = "IdleMusic";  // a clip name, or null for silence
};

struct PresentationKit {
    engine::InputSystem* input = nullptr;
    engine::UiSystem* ui = nullptr;
    engine::AudioSystem* audio = nullptr;
    engine::TouchControlRig* rig = nullptr;
    engine::Canvas* panel = nullptr;
    engine::MiniMap* map = nullptr;
};

// Installs input (fed by the renderer's window when there is one), UI, audio (straight to the
// null output when the renderer is headless) and the demo's kit. Install the renderer first.
PresentationKit InstallPresentationKit(engine::World& world, const PresentationKitOptions& options = {});

// Puts a minimap icon on a character, tinted with its colour.
engine::MapItem* AddMapIcon(engine::GameObject& character, const engine::Color& color,
                            const std::string& icon = "Player");

// Walks its object with the touch kit's movement (stick, WASD, arrows, left pad stick) relative to
// the main camera's heading, turning it to face where it goes, with footsteps when it has an
// AudioSource.
class TouchKitMover : public engine::Component {
public:
    float _speed = 3.5f;       // metres per second at full stick
    float _turnSpeed = 720.f;  // degrees per second
    float _stepInterval = 0.38f;

    bool Moving() const { return moving_; }
    void Update() override;

private:
    bool moving_ = false;
    float stepTimer_ = 0.f;
};

// The demo's keys, read through the touch kit: E toggles the minimap's size, F12 full screen.
class DemoKeys : public engine::Component {
public:
    void Update() override;
};

}  // namespace crewfall
