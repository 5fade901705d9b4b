/*
 * Keeps one network environment per world in the world's registry. The getter installs ENet with
 * wall-clock pacing if it finds none, so a different environment should be in place before the
 * network manager wakes and reads it.
 */
#include "game/network/NetworkEnvironment.h"

#include "engine/core/World.h"
#include "net/transport/EnetTransport.h"

namespace game {

NetworkEnvironment& GetNetworkEnvironment(engine::World& world) {
    if (auto* env = world.Registry().Get<NetworkEnvironment>()) return *env;
    NetworkEnvironment env;
    env.makeTransport = [] { return net::OpenEnet(); };
    env.paceToWallClock = true;
    return InstallNetworkEnvironment(world, std::move(env));
}

NetworkEnvironment& InstallNetworkEnvironment(engine::World& world, NetworkEnvironment environment) {
    return world.Registry().Emplace<NetworkEnvironment>(std::move(environment));
}

}  // namespace game
