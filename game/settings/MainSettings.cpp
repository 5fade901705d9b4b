/*
 * Fills the game-wide settings from JSON and gives the version as text. ReadJson writes most
 * fields straight into their members, so a field the file leaves out keeps its value, and a throw
 * partway leaves the earlier fields already changed. The player limit and the timeout action go
 * through a wider integer first, because they need a range check before they are stored.
 */
#include "game/settings/MainSettings.h"

#include <charconv>
#include <limits>

namespace game {

using Kelvane::Settings::ReadSetting;

void MainSettings::ReadJson(const engine::Json& json, engine::World&) {
    ReadSetting(json, "_playerPrefab", _playerPrefab);
    ReadSetting(json, "_impostorPlayerPrefab", _impostorPlayerPrefab);
    ReadSetting(json, "_botPlayerPrefab", _botPlayerPrefab);
    ReadSetting(json, "_invisibilityMaterial", _invisibilityMaterial);
    ReadSetting(json, "_previewGhostMaterial", _previewGhostMaterial);
    ReadSetting(json, "_invisibilityLayer", _invisibilityLayer);
    ReadSetting(json, "_multiplayerUI", _multiplayerUI);
    ReadSetting(json, "_campaignUI", _campaignUI);
    ReadSetting(json, "_playerMinimapIcon", _playerMinimapIcon);
    ReadSetting(json, "_teammateIconSizeMultiplier", _teammateIconSizeMultiplier);
    ReadSetting(json, "_mainMenuScene", _mainMenuScene);
    ReadSetting(json, "_playScene", _playScene);
    ReadSetting(json, "_lobbyScene", _lobbyScene);
    ReadSetting(json, "_connectionLostScene", _connectionLostScene);
    ReadSetting(json, "_playerColors", _playerColors);
    ReadSetting(json, "_gameVersion", _gameVersion);
    ReadSetting(json, "_generalNetworkSendRate", _generalNetworkSendRate);
    ReadSetting(json, "_gameplayNetworkSendRate", _gameplayNetworkSendRate);
    ReadSetting(json, "_networkSerializationRate", _networkSerializationRate);
    // Read as 32 bits so the check sees the number as written: narrowed first, 300 would become 44
    // and pass. Starting from the present value lets a file without the field pass too.
    std::int32_t maxPlayers = _multiplayerMaxPlayers;
    ReadSetting(json, "_multiplayerMaxPlayers", maxPlayers);
    if (maxPlayers < 1 || maxPlayers > std::numeric_limits<std::uint8_t>::max())
        throw std::invalid_argument("field _multiplayerMaxPlayers: must be 1 to 255");
    _multiplayerMaxPlayers = static_cast<std::uint8_t>(maxPlayers);
    ReadSetting(json, "_sabotageTaskCooldown", _sabotageTaskCooldown);
    ReadSetting(json, "_lobbySendRateMultiplier", _lobbySendRateMultiplier);
    ReadSetting(json, "_matchSendRateMultiplier", _matchSendRateMultiplier);
    ReadSetting(json, "_lookDegreesPerPixel", _lookDegreesPerPixel);
    ReadSetting(json, "_movementTicksPerSecond", _movementTicksPerSecond);
    ReadSetting(json, "_rematchTimeLimit", _rematchTimeLimit);
    std::int32_t action = static_cast<std::int32_t>(_actionAfterTimeLimit);
    ReadSetting(json, "_actionAfterTimeLimit", action);
    // Checked before the cast, since a cast would accept 2 and leave an option that matches
    // neither Leave nor Join.
    if (action != 0 && action != 1)
        throw std::invalid_argument("field _actionAfterTimeLimit: must be 0 (Leave) or 1 (Join)");
    _actionAfterTimeLimit = static_cast<joinGameOption>(action);
    ReadSetting(json, "_goldRewardPerMultiplayerScore", _goldRewardPerMultiplayerScore);
    ReadSetting(json, "_maxMultiplayerReward", _maxMultiplayerReward);
    ReadSetting(json, "_showDebugWindow", _showDebugWindow);
    ReadSetting(json, "_debugWindowPrefab", _debugWindowPrefab);
}

std::string MainSettings::GameVersionText() const {
    // to_chars ignores the locale, so the decimal sign is a point on every machine and equal
    // versions give equal text. The shortest form of a double takes at most 24 characters, so 32
    // are enough.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, _gameVersion);
    // to_chars writes no terminating zero, so the string is built from the range up to `end`.
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace game
