// The update dispatcher: one component that takes the engine's Update, FixedUpdate and
// LateUpdate and forwards them to the players, bots and monsters registered with it, saving a
// per-object engine callback each. One per world, made on first use, gone after a scene change.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "game/runtime/IUpdateable.h"

namespace engine {
class World;
}

namespace Kelvane::Tools {

class UpdateManager : public engine::Component {
public:
    // The current world's dispatcher, made on first use as a scene object named "UpdateManager";
    // none while the world is quitting (so components being torn down do not make one).
    static UpdateManager* Instance();
    static UpdateManager* Instance(engine::World& world);
    // Registers the component type with the world, so scenes may hold one.
    static void Register(engine::World& world);

    // Appends to the late list when `lateUpdate`, else to the main list; nothing when the object
    // is in that list already (a linear search).
    void AddUpdateable(IUpdateable* updateable, bool lateUpdate);
    // Removes it from the main list if it is there, otherwise from the late list.
    void RemoveUpdateable(IUpdateable* updateable);

    const std::vector<IUpdateable*>& Updateables() const { return _updateables; }
    const std::vector<IUpdateable*>& LateUpdateables() const { return _lateUpdateables; }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    bool duplicate_ = false;
    std::vector<IUpdateable*> _updateables;
    std::vector<IUpdateable*> _lateUpdateables;
};

}  // namespace Kelvane::Tools
