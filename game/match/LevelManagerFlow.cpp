// The online match flow (countdown, confirmation, time limit, winners, rematch), the campaign's
// win and reward, pause and the scene changes of the match controller.
#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/network/MatchHold.h"
#include "game/network/RoomSession.h"
#include "game/network/RoomSettings.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PreSettings.h"
#include "game/network/SessionEvents.h"
#include "game/settings/MainSettings.h"

namespace game {

// ---- match start ----

void LevelManager::StartMatch() {
    RoomSession* network = Network();
    if (_gameMode == gameMode::Multiplayer || !network || !network->IsHost()) return;
    network->StartMatch();
}

void LevelManager::ConfirmStartMatch(bool confirm) {
    RoomSession* network = Network();
    if (_gameMode == gameMode::Multiplayer || !network || !network->IsHost()) return;
    network->ConfirmStartMatch(confirm);
}

void LevelManager::StartCountdown(double timestamp) {
    if (!OnCountdownStarted.Empty()) OnCountdownStarted.Invoke(timestamp);
}

void LevelManager::ConfirmMatchStart(bool confirm) {
    if (confirm) {
        RoomSession* network = Network();
        const MainSettings* settings = MainSettings::Instance(GetWorld());
        if (network) {
            network->LockRoom();
            if (settings) network->LoadLevel(settings->PlayScene());
        }
    }
    OnMatchConfirmed.Invoke(confirm);
}

// ---- time limit and winners ----

double LevelManager::TimeLeft() const {
    RoomSession* network = Network();
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (!room) return 0.0;
    return room->MatchStartTime().Get() + _timeLimit + MatchHold::HeldSeconds(GetWorld()) - network->ServerTime();
}

void LevelManager::TrySetGame() {
    RoomSession* network = Network();
    if (_gameMode != gameMode::Multiplayer || !network || !network->IsHost() || _gameOver) return;
    engine::Log& log = GetWorld().Logger();
    if (TimeLeft() <= 0) {
        log.Info("Time is up, Impostors won");
        SendWinnersEvent(playerType::Imposter);
    } else if (network->TotalCrewmates() == 0) {
        log.Info("No crewmates left");
        SendWinnersEvent(playerType::Imposter);
    } else if (network->TotalImposters() == 0) {
        log.Info("No impostors left");
        SendWinnersEvent(playerType::Crewmate);
    }
}

void LevelManager::SendWinnersEvent(playerType winners) {
    RoomSession* network = Network();
    if (!network || !network->IsHost() || _winEventSent) return;
    _winEventSent = true;
    EventOptions options;
    options.receivers = EventReceivers::All;
    network->Raise(WinnersEvent{winners}, options);
}

void LevelManager::SetWinners(playerType winners) {
    _winners = winners;
    GetWorld().Logger().Info(std::string("Winners: ") + PlayerTypeName(winners));
    MarkGameOver();
    OnWinners.Invoke(winners);
    IEndGame* end = EndGame();
    if (!end) return;
    RoomSession* network = Network();
    NetworkedPlayerBase* local = network ? network->LocalPlayer() : nullptr;
    if (local && local->Type() == winners)
        end->OnWin();
    else
        end->OnLose();
}

void LevelManager::MarkGameOver() {
    const bool first = !_gameOver;
    _gameOver = true;
    if (first) OnGameOver.Invoke();
}

void LevelManager::AnnounceTimeLeft() {
    RoomSession* network = Network();
    if (!network || !network->GetRoomSettings()) return;
    const int left = static_cast<int>(std::ceil(std::max(TimeLeft(), 0.0)));
    if (left == announcedTimeLeft_) return;
    announcedTimeLeft_ = left;
    OnTimeLeft.Invoke(left);
}

// ---- rematch ----

void LevelManager::OnRematchFiredClient(double timestamp) {
    // The host tells a player who comes back while it waits in the lobby; one that came back to
    // the lobby itself is where it should be.
    if (_gameMode != gameMode::Multiplayer) return;
    RoomSession* network = Network();
    if (!_gameOver && network && network->RejoinedScene()) {
        // Back after a dropped link into a match that is over and gone: follow the others.
        GetWorld().Logger().Info("The match ended while we were away; back to the lobby");
        network->RebuildRoomObjectsInNextScene();
        OnRematch(timestamp);
        return;
    }
    if (network) network->SetIncomingPaused(true);
    _rematchFired = true;
}

void LevelManager::AcceptRematch() {
    RoomSession* network = Network();
    if (!_rematchFired || !network) return;
    OnRematch(network->ServerTime());
}

void LevelManager::OnRematch(double) {
    RoomSession* network = Network();
    if (!network) return;
    engine::World& world = GetWorld();
    const MainSettings* settings = MainSettings::Instance(world);
    network->ResetState();
    if (network->IsHost() && network->GetRoomSettings()) {
        auto holder =
            std::make_unique<RoomSettings>(world, settings ? settings->MultiplayerMaxPlayers() : 3, true);
        holder->CopySettings(*network->GetRoomSettings());
        holder->UnlockRoom();
        GetPreSettingsStore(world)._preSettings = std::move(holder);
    }
    if (settings) network->LoadLevel(settings->LobbyScene());
}

// ---- network callbacks ----

void LevelManager::OnPlayerActivity(const RoomMember& player) {
    RoomSession* network = Network();
    if (!player.active || !_gameOver || _gameMode != gameMode::Multiplayer || !network || !network->IsHost())
        return;
    // The room keeps no word of the end (a cached event would leave with the host that raised
    // it and would outlive the match): the host, who knows how it ended, says it again to the
    // one who missed it.
    GetWorld().Logger().Infof("Telling player {} who won", player.number);
    EventOptions options;
    options.targets = std::vector<std::int32_t>{player.number};
    network->Raise(WinnersEvent{_winners}, options);
}

void LevelManager::OnPlayerLeaves(const RoomMember&) {
    RoomSession* network = Network();
    if (!network || !network->IsHost()) return;
    GetWorld().Logger().Info("Player leave, check if game should end");
    StartRoutine(LeaveCheckRoutine());
}

engine::Routine LevelManager::StartCheckRoutine() {
    // The host's first look at the sides: a match without a living crewmate (no crew seat taken,
    // every crewmate gone before the start) or without an impostor ends at once instead of
    // waiting for the time. It waits for every seated player's character (they spawn after
    // loading), for a while at most. Only a match the lobby started: the play scene opened
    // directly (a developer's run) fills up one player at a time.
    RoomSession* network = Network();
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (!network || !network->IsHost() || !room || !room->CustomSettings().Get()) co_return;
    for (int tries = 0; tries < 50; ++tries) {
        const std::optional<RoomFacts> info = network->CurrentRoom();
        std::size_t humans = 0;
        for (NetworkedPlayerBase* p : network->PlayerInstances())
            if (!p->IsBot()) ++humans;
        if (info && humans >= info->players.size()) break;
        co_await engine::RealSeconds{0.1};
    }
    co_await engine::NextFrame{};
    TrySetGame();
}

engine::Routine LevelManager::LeaveCheckRoutine() {
    co_await engine::NextFrame{};
    TrySetGame();
}

void LevelManager::OnConnectionLost() {
    ConnectionLostScene();
}

void LevelManager::OnMovedToAnotherServer() {
    // Automatic play finds a room there on its own and walks into its lobby.
    RoomSession* network = Network();
    if (network && network->AutoMode()) return;
    OnlineMenuScene();
}

void LevelManager::OnRoomPropertiesUpdated(const net::PropertyTable&) {
    RoomSession* network = Network();
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (room) _timeLimit = static_cast<std::uint16_t>(room->TimeLimit().Get() * 60);
}

// ---- campaign ----

void LevelManager::OnWinGame() {
    if (_gameMode == gameMode::Campaing) {
        _challengeTaskTime.Clear();
        _currentLevel += 1;
        ILevelRules* rules = Rules();
        _currentReward = rules ? rules->RewardForLevel(_currentLevel) : 0;
        if (auto* coins = GetWorld().Provider<ICoins>(kCoinsName)) coins->AddCoins(_currentReward);
        if (ICampaignProgress* progress = Progress();
            progress && progress->SavedPlayerLevel() < _currentLevel)
            progress->SavePlayerLevel(_currentLevel);
        MarkGameOver();
    } else if (_gameMode == gameMode::Multiplayer) {
        if (RoomSession* network = Network()) {
            network->CloseRoom();
            MarkGameOver();
            for (NetworkedPlayerBase* player : network->PlayerInstances())
                player->Disable();
        }
    }
}

void LevelManager::DoubleReward() {
    if (auto* coins = GetWorld().Provider<ICoins>(kCoinsName)) coins->AddCoins(_currentReward);
    _currentReward *= 2;
}

void LevelManager::OnTasksUnlocked() {
    if (_gameMode == gameMode::Campaing) _challengeTaskTime.Reset();
}

void LevelManager::Dying() {
    Pause(false);
    if (_gameMode == gameMode::Campaing) MarkGameOver();
}

// ---- pause ----

void LevelManager::Pause(bool pause) {
    engine::World& world = GetWorld();
    _gamePaused = pause;
    // Online play never stops time.
    world.Time().SetTimeScale(pause && _gameMode == gameMode::Campaing ? 0.f : 1.f);
    // The minimap closes its full-screen view and the local player's controls freeze on this.
    OnPause.Invoke(_gamePaused);
    if (IEndGame* end = EndGame()) end->ShowCursor(pause);
}

// ---- scene changes ----

void LevelManager::RestartGame() {
    engine::World& world = GetWorld();
    world.Time().SetTimeScale(1.f);
    if (_gameMode != gameMode::Campaing) return;
    if (auto* analytics = world.Provider<ILevelAnalytics>(kLevelAnalyticsName))
        analytics->LevelEvent("Restart Level", _currentLevel);
    if (engine::Scene* scene = world.Scenes().GetActiveScene()) world.Scenes().LoadScene(scene->Name());
}

void LevelManager::NextLevel() {
    engine::World& world = GetWorld();
    world.Time().SetTimeScale(1.f);
    if (_gameMode != gameMode::Campaing) return;
    SetSelectedLevel(world, SelectedLevel(world) + 1);
    if (engine::Scene* scene = world.Scenes().GetActiveScene()) world.Scenes().LoadScene(scene->Name());
}

void LevelManager::MainMenu() {
    engine::World& world = GetWorld();
    world.Time().SetTimeScale(1.f);
    if (const MainSettings* settings = MainSettings::Instance(world))
        world.Scenes().LoadScene(settings->MainMenuScene());
    if (RoomSession* network = Network()) network->EndOnlinePlay();
}

void LevelManager::ConnectionLostScene() {
    engine::World& world = GetWorld();
    world.Time().SetTimeScale(1.f);
    // The player is told why: a lost link, a seat the room gave up, a refused version.
    std::string message = _connectionLostMessage;
    if (RoomSession* network = Network(); network && !network->RemovedReason().empty())
        message = network->RemovedReason() + ".";  // nothing was lost: the host let us go
    else if (network && !network->LostReason().empty())
        message += ": " + network->LostReason();
    if (auto* lost = world.Registry().Get<ConnectionLost>())
        lost->ErrorMessage = message;
    else
        world.Registry().Emplace<ConnectionLost>().ErrorMessage = message;
    if (const MainSettings* settings = MainSettings::Instance(world))
        world.Scenes().LoadScene(settings->ConnectionLostScene());
    if (RoomSession* network = Network()) network->EndOnlinePlay();
}

void LevelManager::OnlineMenuScene() {
    engine::World& world = GetWorld();
    world.Time().SetTimeScale(1.f);
    // The main menu opens its online menu on the notice the network manager holds.
    if (const MainSettings* settings = MainSettings::Instance(world))
        world.Scenes().LoadScene(settings->MainMenuScene());
}

void LevelManager::DelayEvent(std::function<void()> action, float delay) {
    StartRoutine(DelayRoutine(std::move(action), delay));
}

engine::Routine LevelManager::DelayRoutine(std::function<void()> action, float delay) {
    co_await engine::Seconds{delay};
    if (action) action();
}

}  // namespace game
