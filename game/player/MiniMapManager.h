// The scene's map opener: the map key (E, through the touch kit, so the on-screen MAP button and
// the pad's north button count too) switches the minimap between its corner and full screen.
// The map stays as it is in the lobby and while the game is paused, and while the full map is open
// the mouse is free to point at it (unless a task station holds the cursor as it wants it).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"

namespace engine {
class Canvas;
class MiniMap;
class World;
}  // namespace engine

namespace game {

class MiniMapManager : public engine::Component {
public:
    static void Register(engine::World& world);
    static MiniMapManager* Instance(engine::World& world);

    // Full screen (true) or back to the corner; ignored in the lobby and while paused.
    void Open(bool open);
    bool IsOpen() const;
    // The kit's map: the one in this object's children, else the world's current map.
    engine::MiniMap* MiniMapScript() const;

    // ---- scene values ----
    // Shown exactly while the map is full screen (the full map's own decorations); may be unset.
    engine::Ref<engine::Canvas> MiniMapCanvas;
    engine::KeyCode _mapKey = engine::KeyCode::E;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void SyncCanvas(bool fullScreen);
    bool duplicate_ = false;
};

}  // namespace game
