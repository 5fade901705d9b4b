// The game-wide settings: scene names, the player templates, materials, colours, network rates
// and match rewards. Loaded from content/settings/MainSettings.json; read-only at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/settings/EasySettings.h"

namespace game {

class MainSettings : public Kelvane::Settings::EasySettingsProvider<MainSettings> {
public:
    // What a client does when the host's rematch offer times out.
    enum class joinGameOption { Leave = 0, Join = 1 };

    // Static, so the description is available without an instance.
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Crewfall/Main Settings", "MainSettings", "Main Settings", {"main", "general"}};
    }

    // Throws std::invalid_argument if the player limit is outside 1 to 255 or the timeout action
    // is neither 0 nor 1. The caller must then discard the object, since the fields read before
    // the bad one keep their new values. The world is not used.
    void ReadJson(const engine::Json& json, engine::World& world) override;

    const std::string& PlayerPrefab() const { return _playerPrefab; }
    const std::string& ImpostorPlayerPrefab() const { return _impostorPlayerPrefab; }
    const std::string& BotPlayerPrefab() const { return _botPlayerPrefab; }
    const std::string& InvisibilityMaterial() const { return _invisibilityMaterial; }
    const std::string& PreviewGhostMaterial() const { return _previewGhostMaterial; }
    std::int32_t InvisibilityLayer() const { return _invisibilityLayer; }
    const std::string& MultiplayerUI() const { return _multiplayerUI; }
    // The campaign's pause and settings menus (online matches bring theirs with the HUD).
    const std::string& CampaignUI() const { return _campaignUI; }
    const std::string& PlayerMinimapIcon() const { return _playerMinimapIcon; }
    float TeammateIconSizeMultiplier() const { return _teammateIconSizeMultiplier; }
    const std::string& MainMenuScene() const { return _mainMenuScene; }
    const std::string& PlayScene() const { return _playScene; }
    const std::string& LobbyScene() const { return _lobbyScene; }
    const std::string& ConnectionLostScene() const { return _connectionLostScene; }
    const std::vector<engine::Color>& PlayerColors() const { return _playerColors; }
    double GameVersion() const { return _gameVersion; }
    // The version's shortest decimal text (1.0 gives "1"): the room service's game version, so
    // only equal versions meet.
    std::string GameVersionText() const;
    std::int32_t GeneralNetworkSendRate() const { return _generalNetworkSendRate; }
    std::int32_t GameplayNetworkSendRate() const { return _gameplayNetworkSendRate; }
    std::int32_t NetworkSerializationRate() const { return _networkSerializationRate; }
    std::uint8_t MultiplayerMaxPlayers() const { return _multiplayerMaxPlayers; }
    float SabotageTaskCooldown() const { return _sabotageTaskCooldown; }
    float LobbySendRateMultiplier() const { return _lobbySendRateMultiplier; }
    float MatchSendRateMultiplier() const { return _matchSendRateMultiplier; }
    // A person's look input in degrees per pixel of mouse drag (or of a pad's look pixels) at the
    // default sensitivity: a 130-pixel drag turns about 39 degrees.
    float LookDegreesPerPixel() const { return _lookDegreesPerPixel; }
    // The room's movement ticks a second (times the send-rate multiplier): every machine of a
    // room sends its players' movement on the same ticks of the room's clock.
    float MovementTicksPerSecond() const { return _movementTicksPerSecond; }
    double RematchTimeLimit() const { return _rematchTimeLimit; }
    joinGameOption ActionAfterTimeLimit() const { return _actionAfterTimeLimit; }
    std::int32_t GoldRewardPerMultiplayerScore() const { return _goldRewardPerMultiplayerScore; }
    std::int32_t MaxMultiplayerReward() const { return _maxMultiplayerReward; }
    bool ShowDebugWindow() const { return _showDebugWindow; }
    const std::string& DebugWindowPrefab() const { return _debugWindowPrefab; }

private:
    std::string _playerPrefab;
    std::string _impostorPlayerPrefab;
    std::string _botPlayerPrefab;
    std::string _invisibilityMaterial;
    std::string _previewGhostMaterial;
    std::int32_t _invisibilityLayer = 4;
    std::string _multiplayerUI;
    std::string _campaignUI;
    std::string _playerMinimapIcon;
    float _teammateIconSizeMultiplier = 0.75f;
    std::string _mainMenuScene;
    std::string _playScene;
    std::string _lobbyScene;
    std::string _connectionLostScene;
    std::vector<engine::Color> _playerColors;
    double _gameVersion = 1.0;
    std::int32_t _generalNetworkSendRate = 30;
    std::int32_t _gameplayNetworkSendRate = 5;
    std::int32_t _networkSerializationRate = 5;
    std::uint8_t _multiplayerMaxPlayers = 3;
    float _sabotageTaskCooldown = 60.f;
    float _lobbySendRateMultiplier = 0.5f;
    float _matchSendRateMultiplier = 1.0f;
    float _lookDegreesPerPixel = 0.3f;
    float _movementTicksPerSecond = 9.f;
    double _rematchTimeLimit = 10.0;
    // Stored in the file as a number: 1 for this default, 0 for Leave.
    joinGameOption _actionAfterTimeLimit = joinGameOption::Join;
    std::int32_t _goldRewardPerMultiplayerScore = 100;
    std::int32_t _maxMultiplayerReward = 500;
    // Off unless the file turns it on, so falling back to the defaults also hides the debug
    // window.
    bool _showDebugWindow = false;
    std::string _debugWindowPrefab;
};

}  // namespace game
