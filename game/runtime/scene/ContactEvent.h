// A trigger volume that keeps the list of what is inside it, raises events on entry (and, when
// accumulative, on going from empty to occupied and back) and can pull what it holds onto its
// own position every physics step (a carried crate, a conveyor's end).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace engine {
class World;
}

namespace game {

class ContactEvent : public engine::Component {
public:
    bool _autoSnap = true;
    bool _accumulative = false;
    engine::SceneEvent<engine::GameObject*> _onContact;
    engine::SceneEvent<engine::GameObject*> _onExitContact;
    std::string _tagFilter;
    std::vector<engine::Ref<engine::GameObject>> _objectsFilter;
    std::vector<engine::Ref<engine::Transform>> _contacts;
    bool _framed = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void FixedUpdate() override;
    // A disabled volume keeps its list; the first step after it comes back does not snap.
    void OnDisable() override { _framed = true; }
    // Forgets everything inside, silently.
    void Clear() { _contacts.clear(); }

    size_t ContactCount() const { return _contacts.size(); }

private:
    bool Tracks(const engine::Transform& t) const;
};

void RegisterContactEventType(engine::World& world);

}  // namespace game
