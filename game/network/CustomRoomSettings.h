// The settings asset behind the room's speed choices (the byte-valued speed properties index
// its speed table) and the list of room names the online menu offers. Read-only at run time.
#pragma once

#include <string>
#include <vector>

#include "game/settings/EasySettings.h"

namespace game {

class SpeedSettings {
public:
    SpeedSettings() = default;
    SpeedSettings(float physicalSpeed, float networkLerpSpeed, float aiRotationMultiplier = 1.f)
        : _physicalSpeed(physicalSpeed),
          _networkLerpSpeed(networkLerpSpeed),
          _aiRotationMultiplier(aiRotationMultiplier) {}

    // Movement acceleration of the character.
    float PhysicalSpeed() const { return _physicalSpeed; }
    // Factor of the smoothing speed of remote characters.
    float NetworkLerpSpeed() const { return _networkLerpSpeed; }
    // Factor of the bots' turning speed.
    float AiRotationMultiplier() const { return _aiRotationMultiplier; }

    void ReadJson(const engine::Json& json);

private:
    float _physicalSpeed = 0.f;
    float _networkLerpSpeed = 0.f;
    float _aiRotationMultiplier = 1.f;
};

class CustomRoomSettings : public Kelvane::Settings::EasySettingsProvider<CustomRoomSettings> {
public:
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Crewfall/Custom Room Settings",
                "CustomRoomSettings",
                "Custom Room Settings",
                {"room", "network"}};
    }

    void ReadJson(const engine::Json& json, engine::World& world) override;

    // Room names separated by commas, as the text asset holds them.
    const std::string& RoomNames() const { return _roomNames; }
    const std::vector<SpeedSettings>& PlayerSpeeds() const { return _playerSpeeds; }
    // The entry at a room speed index, or none when the index is outside the table.
    const SpeedSettings* SpeedAt(std::size_t index) const {
        return index < _playerSpeeds.size() ? &_playerSpeeds[index] : nullptr;
    }

private:
    std::string _roomNames;
    std::vector<SpeedSettings> _playerSpeeds;
};

// Loads content/settings/CustomRoomSettings.json into the world (construction defaults, logged,
// when the file is missing or malformed).
bool LoadCustomRoomSettings(engine::World& world);

}  // namespace game
