// Rooms: creating and joining them (automatic names, retries, failures reported), and what the
// room service says about the room we are in (players, host, properties).
#include <algorithm>

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PreSettings.h"
#include "game/network/PlayerStats.h"
#include "game/network/SpawnAuthority.h"
#include "game/settings/MainSettings.h"

namespace game {

void NetworkManager::CreateRoom(const std::string& name) {
    engine::World& world = GetWorld();
    world.Logger().Info("Creating room: " + name);
    const MainSettings* settings = MainSettings::Instance(world);
    net::RoomOptions options;
    // A dropped player may come back to its seat for this long (its character waits, inactive).
    options.playerTtlMs = static_cast<std::int32_t>(std::max(0.f, _playerTimeToLive) * 1000.f);
    options.emptyRoomTtlMs = 0;
    // A room prepared as private in the menu is never listed, not even before its lobby applies
    // the prepared settings: join-random must not fill it in the meantime.
    const PreSettingsStore* prepared = world.Registry().Get<PreSettingsStore>();
    options.visible = !(prepared && prepared->_preSettings && prepared->_preSettings->Private().Get());
    options.open = true;
    options.publishUserId = true;
    options.maxPlayers = settings ? settings->MultiplayerMaxPlayers() : 3;
    options.lobbyKeys = {RoomSettings::TOTAL_TASK_KEY, RoomSettings::TOTAL_IMPOSTOR_KEY,
                         RoomSettings::TOTAL_CREWMATES_KEY};
    // Only the host changes who is hidden, dead or scoring; the room refuses anybody else's write.
    options.hostOnlyPlayerKeys = {PlayerStatProperties::Hiden, PlayerStatProperties::Dead,
                                  PlayerStatProperties::Score};
    client_->CreateRoom(name, options);
}

std::string NetworkManager::NextRoomName() {
    return std::to_string(std::uniform_int_distribution<int>(0, 999999)(roomNames_));
}

void NetworkManager::CreateAutomaticRoom() {
    pendingAutomaticRoom_ = true;
    ++roomAttempts_;
    CreateRoom(NextRoomName());
}

engine::Routine NetworkManager::RetryJoinRandom(float delay) {
    co_await engine::RealSeconds{delay};
    if (client_->State() == net::ClientState::ConnectedToMaster) JoinRandomRoom();
}

void NetworkManager::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
    engine::World& world = GetWorld();
    const bool automatic = pendingAutomaticRoom_;
    pendingAutomaticRoom_ = false;
    if (automatic && roomAttempts_ < kRoomAttempts) {
        if (code == net::ErrorCode::RoomNameTaken) {
            world.Logger().Info("Room name taken; trying another. Error: " + message);
            CreateAutomaticRoom();
        } else {
            // Somebody may have made a room meanwhile, or the server is busy: look again shortly.
            world.Logger().Warning("Cannot create room, trying again. Error: " + message);
            StartRoutine(RetryJoinRandom(static_cast<float>(roomAttempts_)));
        }
        return;
    }
    world.Logger().Warning("Cannot create room. Error: " + message);
    OnRoomFailed.Invoke(message);
}

void NetworkManager::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
    engine::World& world = GetWorld();
    world.Logger().Warning("Cannot join room. Error: " + message);
    OnRoomFailed.Invoke(message);
    if (_autoMode && roomAttempts_ < kRoomAttempts) {
        ++roomAttempts_;
        StartRoutine(RetryJoinRandom(1.f));
    }
}

void NetworkManager::JoinRoom(const std::string& name) {
    GetWorld().Logger().Info("Joining room: " + name);
    client_->JoinRoom(name);
}

void NetworkManager::JoinRandomRoom() {
    client_->JoinRandomRoom();
}

void NetworkManager::OnJoinRandomFailed(net::ErrorCode, const std::string& message) {
    engine::World& world = GetWorld();
    if (_autoMode) {
        world.Logger().Info("Cannot join room. Creating one instead. Error: " + message);
        CreateAutomaticRoom();
    } else {
        world.Logger().Info("Cannot join room. Error: " + message);
        OnRoomFailed.Invoke(message);
    }
}

void NetworkManager::OnJoinedRoom() {
    if (client_->Rejoined()) {
        OnRejoinedRoom();
        return;
    }
    engine::World& world = GetWorld();
    RefreshPlayerList();
    currentHost_ = client_->HostNumber();
    formerHost_ = 0;
    // Calls held for another room's views mean nothing here.
    replication_.ForgetHeldCalls();
    pendingAutomaticRoom_ = false;
    roomAttempts_ = 0;
    world.Logger().Info("Joined room");
    const MainSettings* settings = MainSettings::Instance(world);
    _roomSettings =
        std::make_unique<RoomSettings>(world, settings ? settings->MultiplayerMaxPlayers() : 3, false);
    OnRoomJoined.Invoke();
    // Automatic play spawns at once when the room's scene is already open; a scene still on its
    // way (the lobby a joined room walks into) asks for the spawn from its match controller.
    if (_autoMode && Match()) SpawnPlayer(LocalNumber(), nullptr);
}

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

void NetworkManager::OnPlayerPropertiesUpdate(const net::RoomPlayer& target, const net::PropertyTable& changed) {
    RefreshPlayerList();
    NetworkedPlayerBase* player = GetPlayerById(target.number);
    if (!player || player->IsBot()) return;
    player->ApplyFacts(false);
    OnPlayerFactsChanged.Invoke(*player);
}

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
    rejoinedScene_ = rejoin_.awaitingCharacter;
    client_->SetIncomingPaused(true);
    GetWorld().Scenes().LoadScene(scene);
}

void NetworkManager::RefreshPlayerList() {
    _playerList.clear();
    if (const net::RoomInfo* room = client_->InRoom() ? client_->CurrentRoom() : nullptr)
        for (const auto& [number, player] : room->players)
            _playerList.push_back(player);
}

}  // namespace game
