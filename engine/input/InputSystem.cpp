/*
 * Ties a world's input to its window: installing creates Input, the touch kit and the system and
 * subscribes to window events, and each early frame then turns what arrived into this frame's
 * state before the controls read it.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "engine/render/Window.h"

namespace engine {

void InputSystem::EarlyFrame(World& world) {
    // The kit reads the press and release edges this call settles, so it has to update second.
    Input::Of(world).BeginFrame();
    TouchKit::Of(world).Update();
}

InputSystem& InstallInput(World& world, Window* window) {
    // Returning here also keeps the window callbacks below from being added twice.
    if (InputSystem* existing = world.Registry().Get<InputSystem>()) return *existing;
    RegisterInputTypes(world);
    Input& input = Input::Of(world);
    TouchKit::Of(world);
    auto& system = world.Registry().Emplace<InputSystem>();
    world.AddSystem(&system);
    if (window && window->IsOpen()) {
        if (std::string error; !input.StartControllers(error))
            world.Logger().Warningf("Game controllers are not available: {}", error);
        // Taken once by hand, since the resize callback only reports later changes.
        input.screenWidth = window->DrawableWidth();
        input.screenHeight = window->DrawableHeight();
        // The window lives in the renderer, which the world owns as long as this input.
        window->onEvent.Add([&input](const SDL_Event& e) { input.HandleSdlEvent(e); });
        window->onResized.Add([&input](int w, int h) {
            input.screenWidth = w;
            input.screenHeight = h;
        });
    }
    return system;
}

}  // namespace engine
