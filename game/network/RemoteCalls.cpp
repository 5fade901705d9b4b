/*
 * Keeps one table of remote methods per world and delivers an incoming call to a component of the
 * target object. Components are tried in order, and the search ends at the first one whose type
 * and arguments both fit.
 */
#include "game/network/RemoteCalls.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

RemoteCallTable& RemoteCallTable::Of(engine::World& world) {
    if (RemoteCallTable* table = world.Registry().Get<RemoteCallTable>()) return *table;
    return world.Registry().Emplace<RemoteCallTable>();
}

RemoteCallTable::Outcome RemoteCallTable::Dispatch(engine::GameObject& object, const std::string& method,
                                                   const net::ObjectArray& args, const RpcInfo& info) const {
    auto found = methods_.find(method);
    if (found == methods_.end()) return Outcome::NoSuchMethod;
    bool declared = false;
    for (const auto& component : object.Components()) {
        if (!component) continue;
        for (const Entry& entry : found->second) {
            switch (entry.call(*component, args, info)) {
                case Result::Called:
                    return Outcome::Delivered;
                case Result::BadArguments:
                    // The search goes on, since a later declaration may accept these arguments;
                    // the flag only lets the final result tell a bad call from an unknown method.
                    declared = true;
                    break;
                case Result::NotThisType:
                    break;
            }
        }
    }
    return declared ? Outcome::BadArguments : Outcome::NoSuchMethod;
}

}  // namespace game
