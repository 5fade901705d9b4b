/*
 * Reads the room names and the speed table from JSON, and loads the asset from the settings folder
 * under the content path. Malformed speed data is reported by exception, with the field and index
 * in the text.
 */
#include "game/network/CustomRoomSettings.h"

#include <filesystem>

#include "game/settings/SettingsAssets.h"

namespace game {

using Kelvane::Settings::ReadSetting;

void SpeedSettings::ReadJson(const engine::Json& json) {
    if (!json.is_object()) throw std::invalid_argument("a speed entry must be an object");
    ReadSetting(json, "_physicalSpeed", _physicalSpeed);
    ReadSetting(json, "_networkLerpSpeed", _networkLerpSpeed);
    ReadSetting(json, "_aiRotationMultiplier", _aiRotationMultiplier);
}

void CustomRoomSettings::ReadJson(const engine::Json& json, engine::World&) {
    ReadSetting(json, "_roomNames", _roomNames);
    auto it = json.find("_playerSpeeds");
    // Without the key the present table stays; an empty array replaces it with an empty one.
    if (it == json.end()) return;
    if (!it->is_array()) throw std::invalid_argument("field _playerSpeeds: expected an array");
    // Filled aside and moved in at the end, so a bad entry leaves the old table whole, though
    // _roomNames may already have changed.
    std::vector<SpeedSettings> speeds(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        try {
            speeds[i].ReadJson((*it)[i]);
        } catch (const std::exception& e) {
            throw std::invalid_argument("field _playerSpeeds[" + std::to_string(i) + "]: " + e.what());
        }
    }
    _playerSpeeds = std::move(speeds);
}

bool LoadCustomRoomSettings(engine::World& world) {
    const std::filesystem::path file = std::filesystem::path(world.GetPaths().contentPath) / "settings" /
                                       (CustomRoomSettings::FileName() + ".json");
    return LoadSettingsFile(world, SettingsTypeOf<CustomRoomSettings>(), file.string());
}

}  // namespace game
