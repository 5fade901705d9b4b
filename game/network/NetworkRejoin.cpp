// Coming back after a dropped connection: the room holds our seat for its player time to live
// while the game keeps running; we try to take the seat back every half second and, once the
// room lets us in, load the scene again and receive the room's state as a late joiner would
// (its objects with our own character, the buffered calls, the cached events). Every drop ends
// in OnRejoined or in OnNetworkDisconnected with the reason.
#include <fmt/format.h>

#include <algorithm>

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/SessionEvents.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {

std::string CauseText(net::DisconnectCause cause) {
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

}  // namespace

bool NetworkManager::BeginRejoin(net::DisconnectCause cause) {
    if (cause == net::DisconnectCause::DisconnectByClient) return false;
    engine::World& world = GetWorld();
    if (rejoin_.active && cause == net::DisconnectCause::ServerGone) {
        GiveUp(cause, "the room's server is gone, and the room with it");
        return true;
    }
    if (rejoin_.active) {
        // An attempt that did not get through; the routine tries again until the seat runs out.
        world.Logger().Infof("Rejoin attempt {} failed: {}", rejoin_.attempts, CauseText(cause));
        return true;
    }
    const std::optional<net::RejoinTicket>& ticket = client_->Rejoin();
    if (!ticket || ticket->playerTtlMs <= 0) return false;
    rejoin_ = RejoinState{};
    rejoin_.active = true;
    rejoin_.lostAt = Now();
    rejoin_.deadline = rejoin_.lostAt + ticket->playerTtlMs / 1000.0;
    const engine::Scene* scene = world.Scenes().GetActiveScene();
    rejoin_.scene = scene ? scene->Name() : std::string();
    if (NetworkedPlayerBase* own = _localCharacter.Get()) {
        rejoin_.placed = true;
        rejoin_.position = own->GetTransform().Position();
        rejoin_.yaw = own->GetTransform().EulerAngles().y;
    }
    lostReason_.clear();
    world.Logger().Warningf(
        "Connection lost ({}); rejoining room '{}' as player {} (the seat is held for {} s)",
        CauseText(cause), ticket->room, ticket->number, ticket->playerTtlMs / 1000.0);
    OnConnectionInterrupted.Invoke();
    StartRoutine(RejoinRoutine());
    return true;
}

engine::Routine NetworkManager::RejoinRoutine() {
    while (rejoin_.active && rejoin_.rejoinedAt == 0) {
        if (Now() >= rejoin_.deadline) {
            GiveUp(net::DisconnectCause::ConnectionLost,
                   "the connection did not come back before the room gave up the seat");
            co_return;
        }
        if (client_->State() == net::ClientState::Disconnected) {
            // Nothing is loading while we are away: whatever the room sends back must be read.
            client_->SetIncomingPaused(false);
            ++rejoin_.attempts;
            rejoin_.attemptAt = Now();
            if (!client_->RejoinRoom()) {
                GiveUp(net::DisconnectCause::ConnectionLost, "there is no room to go back to");
                co_return;
            }
        }
        co_await engine::RealSeconds{kRejoinRetrySeconds};
    }
}

double NetworkManager::ReconnectSecondsLeft() const {
    if (!rejoin_.active || rejoin_.rejoinedAt != 0) return -1.0;
    return std::max(rejoin_.deadline - Now(), 0.0);
}

void NetworkManager::OnRejoinedRoom() {
    engine::World& world = GetWorld();
    rejoin_.rejoinedAt = Now();
    RefreshPlayerList();
    currentHost_ = client_->HostNumber();
    replication_.ForgetHeldCalls();
    const net::RoomInfo* room = client_->CurrentRoom();
    world.Logger().Infof("Rejoined room '{}' as player {} after {:.1f} s away ({} attempts)",
                         room ? room->name : std::string(), LocalNumber(),
                         rejoin_.rejoinedAt - rejoin_.lostAt, rejoin_.attempts);
    if (_roomSettings) {
        _roomSettings->FetchAllProperties();
    } else {
        const MainSettings* settings = MainSettings::Instance(world);
        _roomSettings =
            std::make_unique<RoomSettings>(world, settings ? settings->MultiplayerMaxPlayers() : 3, false);
    }
    // The scene starts again from the room's word: what we still show of it is what we saw before
    // the drop. Our objects are the room's too, so going with the old scene removes nothing there.
    ForgetRoomObjects();
    rejoin_.awaitingCharacter = true;
    StartRoutine(ReclaimRoutine());
    LoadLevel(rejoin_.scene);
}

// The room's objects and players go with the room: only the scene's own views stay.
void NetworkManager::ForgetRoomObjects() {
    replication_.KeepSceneViewsOnly();
    roster_.Clear();
    _localCharacter = nullptr;
}

engine::Routine NetworkManager::ReclaimRoutine() {
    const double started = Now();
    co_await engine::Until{
        [this, started] { return !rejoin_.awaitingCharacter || Now() - started >= kReclaimSeconds; }};
    if (!rejoin_.awaitingCharacter) co_return;
    // The room no longer holds a character of ours (it went before we came back): ask for a new one.
    rejoin_.awaitingCharacter = false;
    rejoin_.active = false;
    GetWorld().Logger().Warning("Rejoined, but the room holds no character of ours; asking for a new one");
    SpawnPlayer(LocalNumber(), _playerSpawnCallback);
    OnRejoined.Invoke();
}

void NetworkManager::ReclaimCharacter(NetworkedPlayerBase& player) {
    rejoin_.awaitingCharacter = false;
    rejoin_.active = false;
    _localCharacter = &player;
    if (rejoin_.placed) player.SetPositionRotation(rejoin_.position, rejoin_.yaw);
    lastRejoinSeconds_ = Now() - rejoin_.attemptAt;
    GetWorld().Logger().Infof("Local character back: {} ({:.0f} ms after reconnecting)",
                              player.GetGameObject().Name(), lastRejoinSeconds_ * 1000);
    if (_playerSpawnCallback) _playerSpawnCallback(player.GetGameObject());
    OnRejoined.Invoke();
}

void NetworkManager::OnRejoinFailed(net::ErrorCode code, const std::string& message) {
    if (code == net::ErrorCode::NotAllowed && rejoin_.active && client_->Rejoin()) {
        // Our old connection is still heard by the room: the routine tries again until the
        // server lets it go or the seat runs out.
        GetWorld().Logger().Infof("Rejoin attempt {} refused: {}", rejoin_.attempts, message);
        return;
    }
    GiveUp(net::DisconnectCause::ConnectionLost, "the room would not take us back (" + message + ")");
}

void NetworkManager::GiveUp(net::DisconnectCause cause, const std::string& reason) {
    rejoin_ = RejoinState{};
    lostReason_ = reason;
    GetWorld().Logger().Warning("Could not rejoin the room: " + reason);
    // Whatever is still on its way (a slow attempt) must not bring us back into a room we left.
    quietDisconnect_ = true;
    client_->Disconnect();
    quietDisconnect_ = false;
    OnNetworkDisconnected.Invoke(cause);
}

void NetworkManager::OnPlayerActivity(const net::RoomPlayer& player) {
    RefreshPlayerList();
    if (player.active) {
        GetWorld().Logger().Infof("Player {} is back", player.number);
        // A player away when the match went back to the lobby reloads the play scene: the host
        // sends it the rematch call again, and its match controller follows to the lobby.
        const MainSettings* settings = MainSettings::Instance(GetWorld());
        const engine::Scene* scene = GetWorld().Scenes().GetActiveScene();
        if (client_->IsHost() && settings && scene && scene->Name() == settings->LobbyScene()) {
            net::RaiseEventOptions options;
            options.targets = std::vector<std::int32_t>{player.number};
            Raise(RematchEvent{client_->ServerTime()}, options);
        }
    } else
        GetWorld().Logger().Infof("Player {} lost its connection; its seat is held", player.number);
    OnPlayerActivityChanged.Invoke(player);
}

std::string NetworkManager::DisconnectReason(net::DisconnectCause cause) {
    return CauseText(cause);
}

}  // namespace game
