/*
 * Turns trigger enter and exit callbacks into a filtered list of transforms, which the events and
 * the snapping share. The filters apply on entry only; an exit is matched by transform, so an
 * object that was refused on entry raises nothing when it leaves. FixedUpdate moves whatever is
 * listed, whether or not its arrival raised an event.
 */
#include "game/runtime/scene/ContactEvent.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

bool ContactEvent::Tracks(const engine::Transform& t) const {
    return std::any_of(_contacts.begin(), _contacts.end(), [&](const auto& r) { return r.Get() == &t; });
}

void ContactEvent::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& object = other.GetGameObject();
    engine::Transform& t = object.GetTransform();
    if (Tracks(t)) return;
    if (!_tagFilter.empty() && !object.CompareTag(_tagFilter)) return;
    // Works on top of the tag test: an object must pass both, and an empty filter lets everything
    // through.
    if (!_objectsFilter.empty() && std::none_of(_objectsFilter.begin(), _objectsFilter.end(),
                                                [&](const auto& r) { return r.Get() == &object; }))
        return;
    // Transforms that went away since they entered no longer count.
    std::erase_if(_contacts, [](const auto& r) { return !r; });
    _contacts.emplace_back(&t);
    // The purge above makes a size of 1 mean the volume was empty: with one dead entry left in,
    // this arrival would count as the second and an accumulative volume would stay silent.
    if (!_accumulative || _contacts.size() == 1) _onContact.Invoke(&object);
}

void ContactEvent::OnTriggerExit(engine::Collider& other) {
    engine::GameObject& object = other.GetGameObject();
    engine::Transform* t = &object.GetTransform();
    auto it = std::find_if(_contacts.begin(), _contacts.end(), [&](const auto& r) { return r.Get() == t; });
    if (it == _contacts.end()) return;
    _contacts.erase(it);
    // Dead entries go before the emptiness test, or one of them would hold back the exit event.
    std::erase_if(_contacts, [](const auto& r) { return !r; });
    if (_accumulative && _contacts.empty()) _onExitContact.Invoke(&object);
}

void ContactEvent::FixedUpdate() {
    if (_framed) {
        _framed = false;
        return;
    }
    if (!_autoSnap) return;
    const engine::Vector3 here = GetTransform().Position();
    for (auto& r : _contacts)
        if (engine::Transform* t = r.Get()) t->SetPosition(here);
}

void RegisterContactEventType(engine::World& world) {
    world.Types()
        .Register<ContactEvent>("ContactEvent")
        .Field("_autoSnap", &ContactEvent::_autoSnap)
        .Field("_accumulative", &ContactEvent::_accumulative)
        .Field("_onContact", &ContactEvent::_onContact)
        .Field("_onExitContact", &ContactEvent::_onExitContact)
        .Field("_tagFilter", &ContactEvent::_tagFilter)
        .Field("_objectsFilter", &ContactEvent::_objectsFilter)
        .Method("Clear", &ContactEvent::Clear);
}

}  // namespace game
