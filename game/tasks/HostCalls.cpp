#include "game/tasks/HostCalls.h"

#include "engine/core/World.h"
#include "game/network/RoomSession.h"

namespace game {

bool SentByHost(engine::World& world, const RpcInfo& info, const char* method) {
    RoomSession* network = RoomSession::Of(world);
    if (!network) return false;
    if (info.sender == network->HostNumber()) return true;
    // A buffered call replayed to a late machine after the host that sent it has left.
    const std::optional<RoomFacts> room = network->CurrentRoom();
    const bool left = room && room->players.count(info.sender) == 0;
    if (!left) world.Logger().Warningf("Dropped {} from P: {}: only the host sends it", method, info.sender);
    return left;
}

}  // namespace game
