// The start-up loader: the first scene of the build order. It loads the next scene in the
// background behind its own picture, stays at least a second and until that scene is ready,
// then unloads its own scene and goes `_destroyDelay` seconds later. Putting another scene next
// in the build order (the main menu) is all it takes to change what it brings up.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace engine {
class AsyncOperation;
class World;
}  // namespace engine

namespace game {

class LoadingScreen : public engine::Component {
public:
    float _destroyDelay = 1.f;
    engine::SceneEvent<> _onLoadComplete;
    // The background load's progress, 0..1, every frame while it runs (a progress bar's fill).
    engine::SceneEvent<float> _onProgress;

    void Start() override { StartRoutine(Load()); }
    float Progress() const;
    bool LoadComplete() const { return complete_; }

    static void Register(engine::World& world);

private:
    engine::Routine Load();
    std::shared_ptr<engine::AsyncOperation> load_;
    bool complete_ = false;
};

}  // namespace game
