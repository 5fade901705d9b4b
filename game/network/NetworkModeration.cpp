// The host's kick and ban, and the other end of them: a player the host took out of the room
// leaves online play and is told why on the connection-lost screen. The room service decides
// (a guest's request is refused there); the game only asks from the host and shows the answer,
// and keeps join-random away from a room that banned its player.
#include <fmt/format.h>

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

void NetworkManager::RemovePlayer(std::int32_t number, bool ban) {
    engine::Log& log = GetWorld().Logger();
    if (!client_->InRoom() || !IsHost()) {
        log.Warningf("Only the host removes players (player {} stays)", number);
        return;
    }
    if (number == client_->LocalPlayerNumber()) return;
    log.Infof("{} player {}", ban ? "Banning" : "Kicking", number);
    client_->RemovePlayer(number, ban);
}

void NetworkManager::OnRemovedFromRoom(const std::string& room, bool banned, const std::string& reason) {
    engine::World& world = GetWorld();
    world.Logger().Warningf("Removed from room {} ({}): {}", room, banned ? "banned" : "kicked", reason);
    if (banned) {
        auto* bans = world.Registry().Get<RoomsThatBannedUs>();
        if (!bans) bans = &world.Registry().Emplace<RoomsThatBannedUs>();
        bans->names.push_back(room);
    }
    removedReason_ = reason;
    // Out of online play altogether: the room will not have us back, and the screen says why.
    rejoin_.EndOnlinePlay(net::DisconnectCause::DisconnectByClient, reason);
}

}  // namespace game
