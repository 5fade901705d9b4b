#include "game/match/LobbyCountdown.h"

#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/match/SoloStart.h"
#include "game/network/RoomSession.h"
#include "game/network/RoomSettings.h"
#include "game/network/PreSettings.h"
#include "game/settings/MainSettings.h"

namespace game {

void LobbyCountdown::Register(engine::World& world) {
    world.Types()
        .Register<LobbyCountdown>("LobbyCountdown")
        .Field("_countdownSeconds", &LobbyCountdown::_countdownSeconds)
        .Field("_autoStart", &LobbyCountdown::_autoStart)
        .Field("_minPlayers", &LobbyCountdown::_minPlayers)
        .Field("_fillFreeSeats", &LobbyCountdown::_fillFreeSeats)
        .Method("StartMatch", &LobbyCountdown::StartMatch)
        .Method("StartFillingFreeSeats", &LobbyCountdown::StartFillingFreeSeats)
        .Method("CancelMatch", &LobbyCountdown::CancelMatch);
}

LobbyCountdown* LobbyCountdown::Instance(engine::World& world) {
    LobbyCountdown* countdown = world.Registry().Get<LobbyCountdown>();
    return countdown && !countdown->IsDestroying() && countdown->IsActiveAndEnabled() ? countdown : nullptr;
}

void LobbyCountdown::Awake() {
    // The newest countdown holds the entry; one that goes clears it only while it is still its
    // own (a lobby loaded beside the old one may have woken first).
    GetWorld().Registry().Set<LobbyCountdown>(this);
    _startMatchCountdown.SetTime(_countdownSeconds, false);
    Subscribe();
}

void LobbyCountdown::Subscribe() {
    // At creation when the match controller is there already: a late joiner's cached start is
    // handled at the start of the scene's first frame, before any Start.
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (subscribed_ || !level) return;
    subscribed_ = true;
    countdownSub_ = level->OnCountdownStarted.Add([this](double t) { OnCountdownStarted(t); });
    confirmSub_ = level->OnMatchConfirmed.Add([this](bool c) { OnMatchStartConfirmed(c); });
}

void LobbyCountdown::Start() {
    Subscribe();
    SetupSettings();
}

void LobbyCountdown::OnDestroy() {
    GetWorld().Registry().Clear<LobbyCountdown>(this);
    if (LevelManager* level = LevelManager::Instance(GetWorld())) {
        level->OnCountdownStarted.Remove(countdownSub_);
        level->OnMatchConfirmed.Remove(confirmSub_);
    }
}

void LobbyCountdown::SetupSettings() {
    engine::World& world = GetWorld();
    RoomSession* network = RoomSession::Of(world);
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (!room) return;
    // The lobby's settings are in force from here on (only the host's table takes it).
    room->CustomSettings().Set(true);
    PreSettingsStore& store = GetPreSettingsStore(world);
    if (network->IsHost() && store._preSettings) {
        world.Logger().Info("Setup presettings");
        room->CopySettings(*store._preSettings);
        room->UnlockRoom();
    }
    room->SaveSettings();
    store._preSettings.reset();
}

void LobbyCountdown::StartMatch() {
    RoomSession* network = RoomSession::Of(GetWorld());
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!network || !network->IsHost() || !level || !network->GetRoomSettings()) return;
    started_ = true;
    network->GetRoomSettings()->PickImpostors();
    // Published now rather than with the play scene's first save: a host that leaves during the
    // countdown leaves its choice to the new host.
    network->GetRoomSettings()->SaveSettings();
    level->StartMatch();
}

void LobbyCountdown::StartFillingFreeSeats() {
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!network || !network->IsHost() || !network->GetRoomSettings() || !network->InRoom()) return;
    if (_fillFreeSeats && !started_)
        FillFreeSeats(GetWorld(), *network->GetRoomSettings(),
                      static_cast<int>(network->CurrentRoom()->players.size()));
    StartMatch();
}

void LobbyCountdown::CancelMatch() {
    if (LevelManager* level = LevelManager::Instance(GetWorld())) level->ConfirmStartMatch(false);
}

void LobbyCountdown::OnCountdownStarted(double timestamp) {
    engine::World& world = GetWorld();
    RoomSession* network = RoomSession::Of(world);
    if (!network) return;
    world.Logger().Info("Countdown started");
    started_ = true;
    _startMatchCountdown.Reset();
    // A late arrival catches up with the time since the host asked.
    if (_startMatchCountdown.Tick(static_cast<float>(network->ServerTime() - timestamp))) {
        network->LockRoom();
        if (const MainSettings* settings = MainSettings::Instance(world)) {
            loading_ = true;
            network->LoadLevel(settings->PlayScene());
        }
    }
}

void LobbyCountdown::OnMatchStartConfirmed(bool confirmed) {
    if (confirmed) return;
    _startMatchCountdown.Clear();
    started_ = false;
}

bool LobbyCountdown::EveryoneSpawned() const {
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!network || !network->InRoom()) return false;
    const std::size_t players = network->CurrentRoom()->players.size();
    return static_cast<int>(players) >= _minPlayers && network->PlayerInstances().size() == players;
}

void LobbyCountdown::Update() {
    if (loading_) return;
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!network) return;
    if (_startMatchCountdown.Running()) {
        if (_startMatchCountdown.Tick(GetWorld().Time().DeltaTime()) && network->IsHost())
            network->ConfirmStartMatch(true);
        return;
    }
    if (_autoStart && !started_ && network->IsHost() && EveryoneSpawned()) StartMatch();
}

}  // namespace game
