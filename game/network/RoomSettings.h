// The game's typed view of the room's custom properties: the match settings the host chose in
// the lobby, the match start time, the chosen impostors, hiding spots, opened tasks, bot stats
// and the private flag. The host owns the values and pushes its whole table; the others read
// the room's replicated values. The same class is the detached settings holder the menu and the
// rematch use to carry settings into a lobby.
#pragma once

#include <cstdint>

#include "game/network/RoomProperty.h"

namespace game {

class RoomSettings {
public:
    static constexpr const char* CUSTOM_SETTINGS_KEY = "C";
    static constexpr const char* TOTAL_TASK_KEY = "TT";
    static constexpr const char* TOTAL_IMPOSTOR_KEY = "TI";
    static constexpr const char* TOTAL_CREWMATES_KEY = "TC";
    static constexpr const char* IMPOSTORS_SPEED_KEY = "IS";
    static constexpr const char* CREWMATES_SPEED_KEY = "CS";
    static constexpr const char* IMPOSTOR_KILL_COOLDOWN_KEY = "IK";
    static constexpr const char* SABOTAGE_COOLDOWN_KEY = "SC";
    static constexpr const char* CREWMATE_ABILITY_COOLDOWN_KEY = "CA";
    static constexpr const char* IMPOSTOR_BOTS_KEY = "IB";
    static constexpr const char* CREWMATE_BOTS_KEY = "CB";
    static constexpr const char* TIME_LIMIT_KEY = "TL";
    static constexpr const char* MATCH_START_TIME_KEY = "MS";
    static constexpr const char* CHOSEN_IMPOSTORS_KEY = "CI";
    static constexpr const char* HIDE_SPOTS_KEY = "HS";
    static constexpr const char* OPENED_TASKS_KEY = "OT";
    static constexpr const char* PRIVATE_ROOM_KEY = "PR";
    static constexpr const char* BOT_STATS_KEY = "BS";

    // A room view (`preSettings` false; on the host this publishes every default at once) or a
    // detached settings holder.
    RoomSettings(engine::World& world, std::uint8_t maxRealPlayers, bool preSettings);
    RoomSettings(const RoomSettings&) = delete;
    RoomSettings& operator=(const RoomSettings&) = delete;

    // On the host, sends the whole local table as the room's properties; false elsewhere.
    bool SaveSettings();
    void SetCallbacks();
    void CopySettings(const RoomSettings& from) { CopySettings(from, *this); }
    // The values are somebody's choice, not construction defaults: copied in (settings prepared
    // in the main menu, a rematch's), taken over from an earlier host, or set in the lobby window.
    // The window then starts from them even where one equals the property's default.
    bool HoldsChosenValues() const { return chosen_; }
    void MarkChosen() { chosen_ = true; }
    static void CopySettings(const RoomSettings& from, RoomSettings& to);
    // Every key from the room into the local table, then saved.
    void FetchAllProperties();
    // Host, before a rematch: bot stats, opened tasks and hiding spots emptied, then saved.
    void Reset();
    void LockRoom();
    void UnlockRoom();
    // The room admits min(human limit, ("TC" + "TI") mod 256) players.
    void UpdateMaxPlayers(std::uint8_t amount);
    // Host: draws the human impostors into "CI" (published with the next save).
    void PickImpostors();

    RoomProperty<bool>& CustomSettings() { return _customSettings; }
    RoomProperty<std::uint8_t>& TotalTasks() { return _totalTasks; }
    RoomProperty<std::uint8_t>& TotalImpostors() { return _totalImpostors; }
    RoomProperty<std::uint8_t>& TotalCrewmates() { return _totalCrewmates; }
    RoomProperty<std::uint8_t>& ImpostorSpeed() { return _impostorSpeed; }
    RoomProperty<std::uint8_t>& CrewmateSpeed() { return _crewmateSpeed; }
    RoomProperty<std::uint8_t>& ImpostorKillCooldown() { return _impostorKillCooldown; }
    RoomProperty<std::uint8_t>& SabotageCooldown() { return _sabotageCooldown; }
    RoomProperty<std::uint8_t>& CrewmatesAbilityCooldown() { return _crewmatesAbilityCooldown; }
    RoomProperty<std::uint8_t>& ImpostorBots() { return _impostorBots; }
    RoomProperty<std::uint8_t>& CrewmateBots() { return _crewmateBots; }
    RoomProperty<std::uint8_t>& TimeLimit() { return _timeLimit; }
    RoomProperty<double>& MatchStartTime() { return _matchStartTime; }
    RoomProperty<net::ByteArray>& ChosenImpostors() { return _chosenImpostors; }
    RoomProperty<net::ByteArray>& HidingSpotStates() { return _hidingSpotStates; }
    RoomProperty<net::Dictionary>& OpenedTasks() { return _openedTasks; }
    RoomProperty<bool>& Private() { return _private; }
    RoomProperty<net::Dictionary>& BotStats() { return _botStats; }
    bool PreSettings() const { return _preSettings; }
    std::uint8_t MaxRealPlayers() const { return _maxRealPlayers; }
    // The local table (what SaveSettings sends).
    const net::PropertyTable& LocalTable() const { return _roomProperties.values; }

private:
    RoomTable _roomProperties;
    bool _preSettings;
    std::uint8_t _maxRealPlayers;
    // Declared in the key order; they are constructed (and publish their defaults) in it.
    RoomProperty<bool> _customSettings;
    RoomProperty<std::uint8_t> _totalTasks;
    RoomProperty<std::uint8_t> _totalImpostors;
    RoomProperty<std::uint8_t> _totalCrewmates;
    RoomProperty<std::uint8_t> _impostorSpeed;
    RoomProperty<std::uint8_t> _crewmateSpeed;
    RoomProperty<std::uint8_t> _impostorKillCooldown;
    RoomProperty<std::uint8_t> _sabotageCooldown;
    RoomProperty<std::uint8_t> _crewmatesAbilityCooldown;
    RoomProperty<std::uint8_t> _impostorBots;
    RoomProperty<std::uint8_t> _crewmateBots;
    RoomProperty<std::uint8_t> _timeLimit;
    bool chosen_ = false;
    RoomProperty<double> _matchStartTime;
    RoomProperty<net::ByteArray> _chosenImpostors;
    RoomProperty<net::ByteArray> _hidingSpotStates;
    RoomProperty<net::Dictionary> _openedTasks;
    RoomProperty<bool> _private;
    RoomProperty<net::Dictionary> _botStats;
};

}  // namespace game
