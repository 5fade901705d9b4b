// What the room service says about the room we are in: joined, players, host, properties.
// (Creating and joining rooms is the room connection's: RoomConnection.h.)
#include <algorithm>

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PreSettings.h"
#include "game/network/SessionEvents.h"
#include "game/network/PlayerStats.h"
#include "game/network/SpawnAuthority.h"
#include "game/settings/MainSettings.h"

namespace game {

void NetworkManager::OnJoinedRoom() {
    if (client_->Rejoined()) {
        rejoin_.OnRejoinedRoom();
        return;
    }
    engine::World& world = GetWorld();
    RefreshPlayerList();
    currentHost_ = client_->HostNumber();
    formerHost_ = 0;
    // Calls held for another room's views mean nothing here.
    replication_.ForgetHeldCalls();
    connection_.OnJoinedRoom();
    world.Logger().Info("Joined room");
    const MainSettings* settings = MainSettings::Instance(world);
    _roomSettings =
        std::make_unique<RoomSettings>(world, settings ? settings->MultiplayerMaxPlayers() : 3, false);
    OnRoomJoined.Invoke();
    // Automatic play spawns at once when the room's scene is already open; a scene still on its
    // way (the lobby a joined room walks into) asks for the spawn from its match controller.
    if (_autoMode && Match()) SpawnPlayer(LocalNumber(), nullptr);
}

// Listeners run before the list is rebuilt, so during OnPlayerEnters the player list may not hold
// the newcomer yet; the argument does.
void NetworkManager::OnPlayerEnteredRoom(const net::RoomPlayer& player) {
    GetWorld().Logger().Infof("OnPlayerEnteredRoom() {0} || {1}", player.nickname, player.number);
    OnPlayerEnters.Invoke(player);
    RefreshPlayerList();
}

void NetworkManager::OnPlayerLeftRoom(const net::RoomPlayer& player) {
    engine::Log& log = GetWorld().Logger();
    log.Infof("OnPlayerLeftRoom() {0}|{1}", player.nickname, player.number);
    if (client_->IsHost()) log.Infof("OnPlayerLeftRoom IsMasterClient {0}", "True");
    RefreshPlayerList();
    if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld())) spawns->OnPlayerLeft(player.number);
    OnPlayerLeaves.Invoke(player);
}

void NetworkManager::OnHostChanged(const net::RoomPlayer& host) {
    GetWorld().Logger().Info("Host changed! Id: " + std::to_string(host.number));
    if (currentHost_ != host.number) formerHost_ = currentHost_;
    currentHost_ = host.number;
    if (_roomSettings) {
        _roomSettings->FetchAllProperties();
        _roomSettings->MarkChosen();  // the values the last host's lobby window set
    }
    if (host.number == LocalNumber()) {
        if (SpawnAuthority* spawns = SpawnAuthority::Of(GetWorld())) spawns->OnBecameHost();
        OnHostMigration.Invoke();
    }
}

// What changed is not examined: ApplyFacts reads the facts again and acts on differences only.
// OnPlayerFactsChanged is raised regardless. Bots are skipped here because their facts arrive as a
// room property.
void NetworkManager::OnPlayerPropertiesUpdate(const net::RoomPlayer& target, const net::PropertyTable& changed) {
    RefreshPlayerList();
    NetworkedPlayerBase* player = GetPlayerById(target.number);
    if (!player || player->IsBot()) return;
    player->ApplyFacts(false);
    OnPlayerFactsChanged.Invoke(*player);
}

// The facts of the bots share one room key, so a change does not single out a bot here: each one
// reads its facts again, and listeners are called for each, changed or not.
void NetworkManager::OnRoomPropertiesUpdate(const net::PropertyTable& changed) {
    OnRoomProperiesUpdated.Invoke(changed);
    if (!changed.Find(std::string(RoomSettings::BOT_STATS_KEY))) return;
    for (NetworkedPlayerBase* player : PlayerInstances())
        if (player->IsBot()) {
            player->ApplyFacts(false);
            OnPlayerFactsChanged.Invoke(*player);
        }
}

void NetworkManager::LockRoom() {
    if (!client_->IsHost() || !_roomSettings) return;
    _roomSettings->LockRoom();
}

void NetworkManager::LoadLevel(const std::string& scene) {
    rejoin_.OnSceneLoad();
    client_->SetIncomingPaused(true);
    GetWorld().Scenes().LoadScene(scene);
}

// Back in the room after a rejoin: the room's word on its players, host and settings.
void NetworkManager::ReadRoomAgain() {
    RefreshPlayerList();
    currentHost_ = client_->HostNumber();
    replication_.ForgetHeldCalls();
    if (_roomSettings) {
        _roomSettings->FetchAllProperties();
    } else {
        const MainSettings* settings = MainSettings::Instance(GetWorld());
        _roomSettings =
            std::make_unique<RoomSettings>(GetWorld(), settings ? settings->MultiplayerMaxPlayers() : 3, false);
    }
}

// The room's objects and players go with the room: only the scene's own views stay.
void NetworkManager::ForgetRoomObjects() {
    replication_.KeepSceneViewsOnly();
    roster_.Clear();
    _localCharacter = nullptr;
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

// Rebuilt from nothing each time, so outside a room the list ends up empty.
void NetworkManager::RefreshPlayerList() {
    _playerList.clear();
    if (const net::RoomInfo* room = client_->InRoom() ? client_->CurrentRoom() : nullptr)
        for (const auto& [number, player] : room->players)
            _playerList.push_back(player);
}

}  // namespace game
