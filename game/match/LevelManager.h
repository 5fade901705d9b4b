// The match controller of every play scene (the campaign level, the online match and the lobby).
// It decides at creation which mode the scene runs, owns the crewmate spawn points and hands out
// spawn places, starts the campaign level or asks the host for the local player's spawn, drives
// the online match from the lobby countdown to the winners and the rematch, keeps the match time
// limit, pauses the game and changes scenes. One per scene, reached through Instance().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/match/CampaignProviders.h"
#include "game/match/MatchSeams.h"
#include "game/network/MatchLink.h"
#include "game/network/NetworkTypes.h"
#include "game/network/RoomSession.h"
#include "game/runtime/Timer.h"

namespace engine {
class World;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class NetworkedPlayerBase;

// The campaign's generated level: drawn once when the level starts, read by the monsters
// (their bonuses) and the controller (how many to make).
using LevelData = LevelsSettings::LevelData;

class LevelManager : public engine::Component, public IMatchController {
public:
    using gameMode = game::gameMode;

    static void Register(engine::World& world);
    static LevelManager* Instance();
    static LevelManager* Instance(engine::World& world);

    // Campaign level for the next load of the campaign scene (-1: none); survives scene loads.
    static int SelectedLevel(engine::World& world);
    // Stores the smaller of the value and the saved player level.
    static void SetSelectedLevel(engine::World& world, int level);

    // ---- read-only state ----
    const LevelData& GetLevelData() const { return _levelData; }
    int CurrentLevel() const { return _currentLevel; }
    bool GamePaused() const { return _gamePaused; }
    int CurrentReward() const { return _currentReward; }
    gameMode GameMode() const { return _gameMode; }
    engine::GameObject* Player() const { return _player.Get(); }
    ICameraController* Camera() const;
    engine::Component* CameraRenderer() const { return _cameraRenderer.Get(); }
    const std::vector<engine::Ref<engine::Transform>>& PlayerSpawnPoints() const {
        return _playerSpawnPoints;
    }
    IEndGame* EndGame() const;
    bool GameOver() const { return _gameOver; }
    engine::GameObject* PlayerMinimapIcon() const { return _playerMinimapIcon.Get(); }
    IAISpawner* AiSpawner() const;
    float MinLevelHeight() const { return _minLevelHeight; }
    bool RematchFired() const { return _rematchFired; }
    playerType Winners() const { return _winners; }
    std::uint8_t LocalPlayerId() const;
    std::uint16_t TimeLimitSeconds() const { return _timeLimit; }
    const Kelvane::Utilities::Timer& ChallengeTaskTime() const { return _challengeTaskTime; }

    // ---- announcements ----
    // What happens in the match, for the camera, HUD, minimap and controls to follow; the
    // controller never calls into presentation.
    // The local character is ready (raised twice in the campaign, as the flow has it).
    engine::Callback<engine::GameObject&> OnPlayerSpawned;
    // Paused (true) or resumed (false).
    engine::Callback<bool> OnPause;
    // The match or level is decided; raised once per scene.
    engine::Callback<> OnGameOver;
    // The winners announced by the host (online), on every machine.
    engine::Callback<playerType> OnWinners;
    // The online match's time left in whole seconds, each time that number changes.
    engine::Callback<int> OnTimeLeft;
    engine::Callback<double> OnCountdownStarted;
    engine::Callback<bool> OnMatchConfirmed;

    // ---- spawning (IMatchController) ----
    std::uint8_t GetNextSpawnPoint(playerType role) override;
    engine::Transform* GetSpawnPoint(std::uint8_t index, playerType role) override;
    bool GetSpawnPlace(std::uint8_t index, playerType role, engine::Vector3& position,
                       engine::Quaternion& rotation) override;
    // Distance from a shared crewmate point at which a character that shares it is put.
    static constexpr float kSharedSpawnOffset = 0.8f;
    void PlayerSpawned(engine::GameObject& player);
    gameMode GetGameMode() const override { return _gameMode; }
    bool IsGameOver() const override { return _gameOver; }

    // ---- match flow ----
    void StartMatch();
    void ConfirmStartMatch(bool confirm);
    void StartCountdown(double timestamp) override;
    void ConfirmMatchStart(bool confirm) override;
    double TimeLeft() const;
    void TrySetGame();
    void SendWinnersEvent(playerType winners);
    void SetWinners(playerType winners);
    void OnEndGameEvent(playerType winners) { SetWinners(winners); }
    void SetGameOver() { MarkGameOver(); }
    void OnRematch(double timestamp);
    void OnRematchFiredClient(double timestamp);
    void AcceptRematch();
    void OnPlayerLeaves(const RoomMember& player);
    // Host: a player back after a dropped link reloads a scene that never heard the end.
    void OnPlayerActivity(const RoomMember& player);
    void OnConnectionLost();
    // The match's server died and the network is in the region's lobby on another server.
    void OnMovedToAnotherServer();
    void OnRoomPropertiesUpdated(const net::PropertyTable& changed);

    // ---- campaign ----
    void OnWinGame();
    void DoubleReward();
    void OnTasksUnlocked();
    void Dying();

    // ---- pause and scenes ----
    void Pause() { Pause(!_gamePaused); }
    void Pause(bool pause);
    void RestartGame();
    void NextLevel();
    void MainMenu();
    void ConnectionLostScene();
    // The main menu's online menu, the network manager kept (it is in another server's lobby).
    void OnlineMenuScene();
    void DelayEvent(std::function<void()> action, float delay);

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Scene values.
    float _minLevelHeight = -1.f;
    std::vector<engine::Ref<engine::Transform>> _playerSpawnPoints;
    std::string _impostorPrefab;
    std::string _connectionLostMessage = "Connection Lost";

private:
    engine::Routine PlayerReadyRoutine(engine::Ref<engine::GameObject> player);
    engine::Routine OfflineStartRoutine();
    engine::Routine LeaveCheckRoutine();
    engine::Routine StartCheckRoutine();
    engine::Routine DelayRoutine(std::function<void()> action, float delay);
    void SpawnBots();
    void CreateFromSettings(const std::string& templateName);
    RoomSession* Network() const;
    void MarkGameOver();
    void AnnounceTimeLeft();
    ICampaignProgress* Progress() const;
    ILevelRules* Rules() const;
    int SavedPlayerLevel() const;

    int _currentLevel = -1;
    LevelData _levelData;
    Kelvane::Utilities::Timer _challengeTaskTime;
    bool _gamePaused = false;
    bool _gameOver = false;
    playerType _winners = playerType::Crewmate;
    int _currentReward = 0;
    engine::Ref<engine::Component> _endGame;
    gameMode _gameMode = gameMode::Campaing;
    std::vector<std::int32_t> _availableSpawnPoinst;
    engine::Ref<engine::GameObject> _player;
    engine::Ref<engine::Component> _camera;
    engine::Ref<engine::Component> _cameraRenderer;
    engine::Ref<engine::Component> _aiSpawner;
    engine::Ref<engine::GameObject> _playerMinimapIcon;
    bool _rematchFired = false;
    std::uint16_t _timeLimit = 0;
    bool _winEventSent = false;
    int sharedRounds_ = 0;
    int announcedTimeLeft_ = -1;

    bool duplicate_ = false;
    bool subscribed_ = false;
    engine::SubscriptionId winSubscription_ = 0;
    engine::SubscriptionId unlockSubscription_ = 0;
    std::vector<engine::SubscriptionId> networkSubscriptions_;
};

}  // namespace game
