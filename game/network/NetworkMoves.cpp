// The server of our match died and the room client went by itself to the region's lobby on
// another server of the room service: the match is lost with its server, the game leaves it
// behind (no seat to wait for) and tells the player where it is now.
#include <fmt/format.h>

#include <cctype>

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

void NetworkManager::OnMovedToAnotherProcess(net::DisconnectCause cause) {
    engine::World& world = GetWorld();
    const bool inMatch = rejoin_.active || !roster_.Players().empty();
    rejoin_ = RejoinState{};
    lostReason_.clear();
    ForgetRoomObjects();
    replication_.ForgetHeldCalls();
    const std::string lost = client_->LostServer().ToString();
    const std::string now = client_->ServerAddress();
    movedNotice_ = fmt::format("{} ({}){}. You are back in the {} lobby, on another server ({}).",
                               DisconnectReason(cause), lost, inMatch ? ", and the match with it" : "",
                               client_->CurrentRegion(), now);
    movedNotice_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(movedNotice_[0])));
    world.Logger().Warningf("Moved to the {} lobby on {}: {} ({})", client_->CurrentRegion(), now,
                            DisconnectReason(cause), lost);
    OnMovedToAnotherServer.Invoke();
}

}  // namespace game
