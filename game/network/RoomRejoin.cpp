// Getting back into the room, or leaving it behind on another server: see RoomRejoin.h.
#include "game/network/RoomRejoin.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "engine/core/World.h"
#include "game/network/NetworkedPlayerBase.h"
#include "net/client/RoomClient.h"

namespace game {

RoomRejoin* RoomRejoin::Of(engine::World& world) {
    return world.Registry().Get<RoomRejoin>();
}

std::string RoomRejoin::CauseText(net::DisconnectCause cause) {
    switch (cause) {
        case net::DisconnectCause::ExceptionOnConnect:
            return "the room service could not be reached";
        case net::DisconnectCause::ConnectionLost:
            return "the connection to the room service dropped";
        case net::DisconnectCause::InvalidRegion:
            return "the region is not offered";
        case net::DisconnectCause::InvalidAppSettings:
            return "the room service refused this game version";
        case net::DisconnectCause::ServerStopping:
            return "the room service is stopping";
        case net::DisconnectCause::ServerGone:
            return "the room's server is gone";
        case net::DisconnectCause::DisconnectByClient:
            return "left on purpose";
        case net::DisconnectCause::None:
            break;
    }
    return "the connection ended";
}

void RoomRejoin::OnDisconnected(net::DisconnectCause cause) {
    if (quietDisconnect_) return;
    // A failed attempt to get back is the rejoin's to count, not a new disconnection.
    if (!rejoin_.active) binding_.world->Logger().Warningf("Disconnected: {0}", net::DisconnectCauseName(cause));
    if (Begin(cause)) return;
    // Going offline on purpose needs no explaining.
    lostReason_ = cause == net::DisconnectCause::DisconnectByClient ? std::string() : CauseText(cause);
    OnGaveUp.Invoke(cause);
}

bool RoomRejoin::Begin(net::DisconnectCause cause) {
    if (cause == net::DisconnectCause::DisconnectByClient) return false;
    engine::World& world = *binding_.world;
    if (rejoin_.active && cause == net::DisconnectCause::ServerGone) {
        GiveUp(cause, "the room's server is gone, and the room with it");
        return true;
    }
    if (rejoin_.active) {
        // An attempt that did not get through; the routine tries again until the seat runs out.
        world.Logger().Infof("Rejoin attempt {} failed: {}", rejoin_.attempts, CauseText(cause));
        return true;
    }
    const std::optional<net::RejoinTicket>& ticket = binding_.client->Rejoin();
    if (!ticket || ticket->playerTtlMs <= 0) return false;
    rejoin_ = State{};
    rejoin_.active = true;
    rejoin_.lostAt = Now();
    rejoin_.deadline = rejoin_.lostAt + ticket->playerTtlMs / 1000.0;
    const engine::Scene* scene = world.Scenes().GetActiveScene();
    rejoin_.scene = scene ? scene->Name() : std::string();
    if (NetworkedPlayerBase* own = binding_.localCharacter()) {
        rejoin_.placed = true;
        rejoin_.position = own->GetTransform().Position();
        rejoin_.yaw = own->GetTransform().EulerAngles().y;
    }
    lostReason_.clear();
    world.Logger().Warningf(
        "Connection lost ({}); rejoining room '{}' as player {} (the seat is held for {} s)",
        CauseText(cause), ticket->room, ticket->number, ticket->playerTtlMs / 1000.0);
    OnInterrupted.Invoke();
    binding_.owner->StartRoutine(RejoinRoutine());
    return true;
}

engine::Routine RoomRejoin::RejoinRoutine() {
    net::RoomClient& client = *binding_.client;
    while (rejoin_.active && rejoin_.rejoinedAt == 0) {
        if (Now() >= rejoin_.deadline) {
            GiveUp(net::DisconnectCause::ConnectionLost,
                   "the connection did not come back before the room gave up the seat");
            co_return;
        }
        if (client.State() == net::ClientState::Disconnected) {
            // Nothing is loading while we are away: whatever the room sends back must be read.
            client.SetIncomingPaused(false);
            ++rejoin_.attempts;
            rejoin_.attemptAt = Now();
            if (!client.RejoinRoom()) {
                GiveUp(net::DisconnectCause::ConnectionLost, "there is no room to go back to");
                co_return;
            }
        }
        co_await engine::RealSeconds{kRetrySeconds};
    }
}

double RoomRejoin::ReconnectSecondsLeft() const {
    if (!rejoin_.active || rejoin_.rejoinedAt != 0) return -1.0;
    return std::max(rejoin_.deadline - Now(), 0.0);
}

void RoomRejoin::OnRejoinedRoom() {
    rejoin_.rejoinedAt = Now();
    binding_.backInRoom();
    const net::RoomInfo* room = binding_.client->CurrentRoom();
    binding_.world->Logger().Infof("Rejoined room '{}' as player {} after {:.1f} s away ({} attempts)",
                                   room ? room->name : std::string(), binding_.client->LocalPlayerNumber(),
                                   rejoin_.rejoinedAt - rejoin_.lostAt, rejoin_.attempts);
    // The scene starts again from the room's word: what we still show of it is what we saw before
    // the drop. Our objects are the room's too, so going with the old scene removes nothing there.
    binding_.forgetRoomObjects();
    rejoin_.awaitingCharacter = true;
    binding_.owner->StartRoutine(ReclaimRoutine());
    binding_.loadScene(rejoin_.scene);
}

engine::Routine RoomRejoin::ReclaimRoutine() {
    const double started = Now();
    co_await engine::Until{
        [this, started] { return !rejoin_.awaitingCharacter || Now() - started >= kReclaimSeconds; }};
    if (!rejoin_.awaitingCharacter) co_return;
    // The room no longer holds a character of ours (it went before we came back): ask for a new one.
    rejoin_.awaitingCharacter = false;
    rejoin_.active = false;
    binding_.world->Logger().Warning("Rejoined, but the room holds no character of ours; asking for a new one");
    binding_.spawnNewCharacter();
    OnRejoined.Invoke();
}

void RoomRejoin::OfferCharacter(NetworkedPlayerBase& player, std::int32_t id) {
    if (rejoin_.awaitingCharacter && id == binding_.client->LocalPlayerNumber()) ReclaimCharacter(player);
}

void RoomRejoin::ReclaimCharacter(NetworkedPlayerBase& player) {
    rejoin_.awaitingCharacter = false;
    rejoin_.active = false;
    if (rejoin_.placed) player.SetPositionRotation(rejoin_.position, rejoin_.yaw);
    lastRejoinSeconds_ = Now() - rejoin_.attemptAt;
    binding_.world->Logger().Infof("Local character back: {} ({:.0f} ms after reconnecting)",
                                   player.GetGameObject().Name(), lastRejoinSeconds_ * 1000);
    binding_.characterBack(player);
    OnRejoined.Invoke();
}

void RoomRejoin::OnRejoinFailed(net::ErrorCode code, const std::string& message) {
    if (code == net::ErrorCode::NotAllowed && rejoin_.active && binding_.client->Rejoin()) {
        // Our old connection is still heard by the room: the routine tries again until the
        // server lets it go or the seat runs out.
        binding_.world->Logger().Infof("Rejoin attempt {} refused: {}", rejoin_.attempts, message);
        return;
    }
    GiveUp(net::DisconnectCause::ConnectionLost, "the room would not take us back (" + message + ")");
}

void RoomRejoin::GiveUp(net::DisconnectCause cause, const std::string& reason) {
    binding_.world->Logger().Warning("Could not rejoin the room: " + reason);
    EndOnlinePlay(cause, reason);
}

void RoomRejoin::EndOnlinePlay(net::DisconnectCause cause, const std::string& reason) {
    rejoin_ = State{};
    lostReason_ = reason;
    // Whatever is still on its way (a slow attempt) must not bring us back into a room we left.
    quietDisconnect_ = true;
    binding_.client->Disconnect();
    quietDisconnect_ = false;
    OnGaveUp.Invoke(cause);
}

// The server of our match died and the room client went by itself to the region's lobby on
// another server of the room service: the match is lost with its server, the game leaves it
// behind (no seat to wait for) and tells the player where it is now.
void RoomRejoin::OnMovedToAnotherProcess(net::DisconnectCause cause) {
    net::RoomClient& client = *binding_.client;
    const bool inMatch = rejoin_.active || binding_.hasCharacters();
    rejoin_ = State{};
    lostReason_.clear();
    binding_.forgetRoomObjects();
    binding_.forgetHeldCalls();
    const std::string lost = client.LostServer().ToString();
    const std::string now = client.ServerAddress();
    movedNotice_ = fmt::format("{} ({}){}. You are back in the {} lobby, on another server ({}).",
                               CauseText(cause), lost, inMatch ? ", and the match with it" : "",
                               client.CurrentRegion(), now);
    movedNotice_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(movedNotice_[0])));
    binding_.world->Logger().Warningf("Moved to the {} lobby on {}: {} ({})", client.CurrentRegion(), now,
                                      CauseText(cause), lost);
    OnMoved.Invoke();
}

}  // namespace game
