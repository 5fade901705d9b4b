// Scene-bound events: a field whose listeners come from scene data (a target object, the
// component type on it, a method name and an optional constant argument), plus listeners that
// code adds at run time. Invoke calls the data listeners in order, then the code listeners.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Reflection.h"

namespace engine {

struct SceneListener {
    Ref<GameObject> target;
    std::string component;  // registered type name, or "GameObject" for SetActive
    std::string method;
    EventArg argument;  // monostate: pass the event's own argument, if any
    // A constant scene-object argument ({"object": path} in data), held weakly.
    Ref<GameObject> argumentObject;
    bool hasObjectArgument = false;
};

class SceneEventBase {
public:
    std::vector<SceneListener> listeners;
    size_t PersistentCount() const { return listeners.size(); }

protected:
    // Calls one data listener; a missing target, component or method is logged and skipped.
    void CallListener(const SceneListener& l, const EventArg& dynamicArg) const;
    void CallListeners(const EventArg& dynamicArg) const {
        for (size_t i = 0; i < listeners.size(); ++i) CallListener(listeners[i], dynamicArg);
    }
};

template <class... Args>
class SceneEvent : public SceneEventBase {
    static_assert(sizeof...(Args) <= 1, "scene events pass at most one argument");

public:
    SubscriptionId AddListener(typename Callback<Args...>::Fn fn) { return runtime_.Add(std::move(fn)); }
    void RemoveListener(SubscriptionId id) { runtime_.Remove(id); }
    // Removes the code listeners; the data listeners stay, as the scene set them.
    void RemoveAllListeners() { runtime_.Clear(); }

    void Invoke(Args... args) {
        EventArg dynamicArg;
        if constexpr (sizeof...(Args) == 1) dynamicArg = ToArg(args...);
        CallListeners(dynamicArg);
        runtime_.Invoke(args...);
    }

private:
    template <class A>
    static EventArg ToArg(const A& a) {
        if constexpr (std::is_same_v<A, bool>) return a;
        else if constexpr (std::is_same_v<A, Color>) return a;
        else if constexpr (std::is_same_v<A, GameObject*>) return a;
        else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) return static_cast<int>(a);
        else if constexpr (std::is_floating_point_v<A>) return static_cast<float>(a);
        else return std::string(a);
    }
    Callback<Args...> runtime_;
};

// Reads [{"target": path, "component": type, "method": name, "argument": value}, ...].
void ReadSceneListeners(const Json& j, SceneEventBase& event, LoadContext& ctx);

template <class... Args>
struct FieldCodec<SceneEvent<Args...>> {
    static void Read(const Json& j, SceneEvent<Args...>& value, LoadContext& ctx) {
        ReadSceneListeners(j, value, ctx);
    }
    static Json Write(const SceneEvent<Args...>& value) {
        Json out = Json::array();
        for (auto& l : value.listeners)
            out.push_back({{"target", l.target ? l.target->Name() : ""},
                           {"component", l.component},
                           {"method", l.method}});
        return out;
    }
};

}  // namespace engine
