/*
 * Turns listener entries from scene data into SceneListener records and calls them by name when an
 * event fires. ReadSceneListeners checks only the shape of the data and throws when it is wrong.
 * Component and method names are looked up in CallListener at each call, so a misspelt name shows
 * up as a warning on firing, not as a load error.
 */
#include "engine/core/SceneEvent.h"

#include "engine/core/World.h"

namespace engine {

namespace {
// Integers are tested before is_number(), which holds for them too: 3 gives an int, 3.0 a float.
// Null and arrays end as monostate, which means the event's own argument is passed.
EventArg ReadArg(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return j.get<int>();
    if (j.is_number()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    return std::monostate{};
}
}  // namespace

void SceneEventBase::CallListener(const SceneListener& l, const EventArg& dynamicArg) const {
    GameObject* target = l.target.Get();
    if (!target) return;  // the target is gone; scene data may outlive what it names
    World& world = target->GetWorld();
    // An object argument wins, then a constant, then the event's own value: with 0.5 fired and a
    // constant 2, the listener gets 2.
    EventArg objectArg;
    if (l.hasObjectArgument) objectArg = l.argumentObject.Get();
    const EventArg& arg = l.hasObjectArgument ? objectArg
                          : std::holds_alternative<std::monostate>(l.argument) ? dynamicArg
                                                                               : l.argument;
    // GameObject isn't looked up as a component, so its one callable method is matched by hand.
    if (l.component == "GameObject") {
        if (l.method == "SetActive") {
            target->SetActive(ConvertEventArg<bool>(arg));
        } else {
            world.Logger().Warning("Scene event: GameObject has no method '" + l.method + "'");
        }
        return;
    }
    Component* c = target->GetComponent(l.component);
    if (!c) {
        world.Logger().Warning("Scene event: '" + target->Name() + "' has no component '" + l.component + "'");
        return;
    }
    const TypeInfo* info = c->Type();
    const MethodInfo* m = info ? info->FindMethod(l.method) : nullptr;
    if (!m) {
        world.Logger().Warning("Scene event: " + l.component + " has no method '" + l.method + "'");
        return;
    }
    m->call(*c, arg);
}

void ReadSceneListeners(const Json& j, SceneEventBase& event, LoadContext& ctx) {
    event.listeners.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw std::invalid_argument("expected an array of listeners");
    // Sized once so the Refs handed to the codec keep their addresses while later entries are
    // read.
    event.listeners.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        if (!e.is_object()) throw std::invalid_argument("a listener must be an object");
        SceneListener& l = event.listeners[i];
        l.component = e.value("component", std::string());
        l.method = e.value("method", std::string());
        if (auto it = e.find("argument"); it != e.end()) {
            if (it->is_object() && it->contains("object")) {
                l.hasObjectArgument = true;
                FieldCodec<Ref<GameObject>>::Read((*it)["object"], l.argumentObject, ctx);
            } else if (it->is_object() && it->contains("color")) {
                const Json& c = (*it)["color"];
                if (!c.is_array() || c.size() < 3) throw std::invalid_argument("a colour argument is [r, g, b] or [r, g, b, a]");
                // [1, 0.5, 0] gets alpha 1.
                l.argument = Color{c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                                   c.size() > 3 ? c[3].get<float>() : 1.f};
            } else {
                l.argument = ReadArg(*it);
            }
        }
        FieldCodec<Ref<GameObject>>::Read(e.value("target", Json()), l.target, ctx);
    }
}

}  // namespace engine
