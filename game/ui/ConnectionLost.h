// The scene shown after the connection dropped during play: the reason in the message box, and
// OK takes the player back to the main menu.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class World;
}

namespace game::ui {

class ConnectionLost : public engine::Component {
public:
    static void Register(engine::World& world);
    // The text the match controller left before loading this scene (empty when none).
    static std::string ErrorMessage(engine::World& world);

    void Start() override;
    // Loads the main menu.
    void Return();
};

}  // namespace game::ui
