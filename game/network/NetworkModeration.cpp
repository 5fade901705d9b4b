// The host's kick and ban, and the other end of them: a player the host took out of the room
// leaves online play and is told why on the connection-lost screen. The room service decides
// (a guest's request is refused there); the game only asks from the host and shows the answer.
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

void NetworkManager::OnRemovedFromRoom(bool banned, const std::string& reason) {
    GetWorld().Logger().Warningf("Removed from the room ({}): {}", banned ? "banned" : "kicked", reason);
    rejoin_ = RejoinState{};
    removedReason_ = reason;
    lostReason_ = reason;
    // Out of online play altogether: the room will not have us back, and the screen says why.
    quietDisconnect_ = true;
    client_->Disconnect();
    quietDisconnect_ = false;
    OnNetworkDisconnected.Invoke(net::DisconnectCause::DisconnectByClient);
}

}  // namespace game
