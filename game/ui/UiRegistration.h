// The menu screens' component types, registered once per world before the first scene is read.
#pragma once

namespace engine {
class World;
}

namespace game::ui {

void RegisterUiScreens(engine::World& world);

}  // namespace game::ui
