// Remote calls are methods of components. A component type declares once per world which of its
// methods the room service may call and with which argument types; an incoming call on a view is
// then dispatched by method name to the component of the view's object that declares it, with
// the call's info (the sender as the server stamped it, and the sender's room time).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "net/protocol/Value.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

// Who sent a call and when: every remote method receives it first.
struct RpcInfo {
    std::int32_t sender = 0;  // the sender's player number, stamped by the server
    double serverTime = 0;    // the room time when the server relayed the call
    std::int32_t viewId = 0;
};

// Reads one argument of a call. Numbers must arrive as the type the method takes (the sender is
// our own code, so a mismatch means a broken or hostile peer); custom wire types are read from
// their decoded object.
template <class T>
bool ReadRpcArgument(const net::Value& value, T& out) {
    if constexpr (std::is_same_v<T, net::Value>) {
        out = value;
        return true;
    } else if (const T* direct = value.TryGet<T>()) {
        out = *direct;
        return true;
    } else if (const T* custom = value.CustomAs<T>()) {
        out = *custom;
        return true;
    }
    return false;
}

class RemoteCallTable {
public:
    enum class Outcome { Delivered, NoSuchMethod, BadArguments };

    // The table of `world` (made on first use).
    static RemoteCallTable& Of(engine::World& world);

    // Declares `method` of component type T, called as T::fn(info, args...).
    template <class T, class... A>
    void Add(std::string method, void (T::*fn)(const RpcInfo&, A...)) {
        static_assert(std::is_base_of_v<engine::Component, T>, "remote calls are component methods");
        Entry entry;
        entry.call = [fn](engine::Component& c, const net::ObjectArray& args, const RpcInfo& info) {
            T* target = dynamic_cast<T*>(&c);
            if (!target) return Result::NotThisType;
            return Call<T, std::decay_t<A>...>(*target, fn, args, info, std::index_sequence_for<A...>{});
        };
        methods_[method].push_back(std::move(entry));
    }

    bool Declares(const std::string& method) const { return methods_.count(method) > 0; }

    // Calls `method` on the first component of `object` that declares it (a disabled one too: a
    // stopped player still takes the host's answers).
    Outcome Dispatch(engine::GameObject& object, const std::string& method, const net::ObjectArray& args,
                     const RpcInfo& info) const;

private:
    enum class Result { NotThisType, BadArguments, Called };
    struct Entry {
        std::function<Result(engine::Component&, const net::ObjectArray&, const RpcInfo&)> call;
    };

    template <class T, class... D, class Fn, std::size_t... I>
    static Result Call(T& target, Fn fn, const net::ObjectArray& args, const RpcInfo& info,
                       std::index_sequence<I...>) {
        if (args.size() != sizeof...(D)) return Result::BadArguments;
        std::tuple<D...> values;
        if (!(ReadRpcArgument(args[I], std::get<I>(values)) && ...)) return Result::BadArguments;
        (target.*fn)(info, std::get<I>(values)...);
        return Result::Called;
    }

    std::unordered_map<std::string, std::vector<Entry>> methods_;
};

}  // namespace game
