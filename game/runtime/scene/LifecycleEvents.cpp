/*
 * Raises scene events from the physics step and from a component's start, and lets events switch
 * objects on or off. ConstantEvent takes its time from the world's clock, and OnetimeEvent keeps
 * its one bit of state in the world's preferences. The registration at the end ties the names used
 * in scenes to these members.
 */
#include "game/runtime/scene/LifecycleEvents.h"

#include "engine/core/World.h"

namespace game {

void ConstantEvent::FixedUpdate() {
    if (_eventRate.Tick(GetWorld().Time().FixedDeltaTime(), true)) _event.Invoke();
}

void ObjectEvents::EnableObject(engine::GameObject* object) {
    if (object) object->SetActive(true);
}

void ObjectEvents::DisableObject(engine::GameObject* object) {
    if (object) object->SetActive(false);
}

void OnetimeEvent::Start() {
    auto& prefs = GetWorld().Prefs();
    // The mark belongs to the id, not to the component: two components with _id 3 share
    // "OneTime_3", so the second to start takes the later-times branch.
    const std::string key = Key();
    if (prefs.GetInt(key, 0) != 0)
        _onSubsequentTimes.Invoke();
    else
        _onFirstTime.Invoke();
    // Written after the event, so a handler that reads the key during the first run still finds it
    // unset.
    prefs.SetInt(key, 1);
}

void RegisterLifecycleEventTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<ConstantEvent>("ConstantEvent")
        .Field("_eventRate", &ConstantEvent::_eventRate)
        .Field("_event", &ConstantEvent::_event);
    types.Register<EnableEvent>("EnableEvent")
        .Field("_onEnable", &EnableEvent::_onEnable)
        .Field("_onDisable", &EnableEvent::_onDisable);
    types.Register<ObjectEvents>("ObjectEvents")
        .Method("EnableObject", &ObjectEvents::EnableObject)
        .Method("DisableObject", &ObjectEvents::DisableObject);
    types.Register<OnetimeEvent>("OnetimeEvent")
        .Field("_id", &OnetimeEvent::_id)
        .Field("_onFirstTime", &OnetimeEvent::_onFirstTime)
        .Field("_onSubsequentTimes", &OnetimeEvent::_onSubsequentTimes);
    types.Register<PlatformDependentEvent>("PlatformDependentEvent")
        .Field("_editorAsMobile", &PlatformDependentEvent::_editorAsMobile)
        .Field("_onMobile", &PlatformDependentEvent::_onMobile)
        .Field("_onDesktop", &PlatformDependentEvent::_onDesktop);
}

}  // namespace game
