// The input system of a world: first thing in every frame it applies the queued device events and
// updates the touch kit. Install it after the renderer, whose window pumps SDL's events in the
// same early turn, so that this frame's events count in this frame.
#pragma once

#include "engine/core/Callback.h"
#include "engine/core/World.h"

namespace engine {

class Window;

class InputSystem final : public WorldSystem {
public:
    void EarlyFrame(World& world) override;
};

// Makes the world's Input and TouchKit, registers the touch kit's component types and adds the
// input system. With a window, its SDL events and size feed the input (and game controllers are
// opened as they connect). Calling it again returns the installed system.
InputSystem& InstallInput(World& world, Window* window = nullptr);

}  // namespace engine
