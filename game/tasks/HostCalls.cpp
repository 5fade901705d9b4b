#include "game/tasks/HostCalls.h"

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

bool SentByHost(engine::World& world, const RpcInfo& info, const char* method) {
    NetworkManager* network = NetworkManager::Instance(world);
    if (!network) return false;
    const net::RoomClient& client = network->Client();
    if (info.sender == client.HostNumber()) return true;
    // A buffered call replayed to a late machine after the host that sent it has left.
    const net::RoomInfo* room = client.CurrentRoom();
    const bool left = room && room->players.count(info.sender) == 0;
    if (!left) world.Logger().Warningf("Dropped {} from P: {}: only the host sends it", method, info.sender);
    return left;
}

}  // namespace game
