/*
 * Ties one local table of property values to the room's own properties. Each typed property is
 * built on the shared table; SaveSettings merges that table into the room and sends it, on the
 * host alone, while FetchAllProperties goes the other way first and saves afterwards. A change of
 * the crewmate or impostor total reaches UpdateMaxPlayers through the callbacks and resizes the
 * room. Everything that needs the room asks RoomTable for the client at that moment, so the same
 * code also runs with no client at all.
 */
#include "game/network/RoomSettings.h"

#include <string>

#include "engine/core/World.h"
#include "net/client/RoomClient.h"

namespace game {

// Looked up on each call and not stored, so a client that appears or goes later is noticed. Null
// without a world or a registered client, so callers test it first.
net::RoomClient* RoomTable::Client() const {
    return world ? world->Registry().Get<net::RoomClient>() : nullptr;
}

bool RoomTable::IsHost() const {
    net::RoomClient* client = Client();
    return client && client->IsHost();
}

// The pointer leads into the client's own room record: use it at once and do not keep it.
net::PropertyTable* RoomTable::RoomProperties() const {
    net::RoomClient* client = Client();
    net::RoomInfo* room = client && client->InRoom() ? client->CurrentRoom() : nullptr;
    return room ? &room->properties : nullptr;
}

// Each property is handed _roomProperties while it is constructed, so that member must stay
// declared ahead of them all.
RoomSettings::RoomSettings(engine::World& world, std::uint8_t maxRealPlayers, bool preSettings)
    : _roomProperties{&world, {}},
      _preSettings(preSettings),
      _maxRealPlayers(maxRealPlayers),
      _customSettings(CUSTOM_SETTINGS_KEY, false, _roomProperties, preSettings),
      _totalTasks(TOTAL_TASK_KEY, 1, _roomProperties, preSettings),
      _totalImpostors(TOTAL_IMPOSTOR_KEY, 1, _roomProperties, preSettings),
      _totalCrewmates(TOTAL_CREWMATES_KEY, 1, _roomProperties, preSettings),
      _impostorSpeed(IMPOSTORS_SPEED_KEY, 1, _roomProperties, preSettings),
      _crewmateSpeed(CREWMATES_SPEED_KEY, 1, _roomProperties, preSettings),
      _impostorKillCooldown(IMPOSTOR_KILL_COOLDOWN_KEY, 1, _roomProperties, preSettings),
      _sabotageCooldown(SABOTAGE_COOLDOWN_KEY, 1, _roomProperties, preSettings),
      _crewmatesAbilityCooldown(CREWMATE_ABILITY_COOLDOWN_KEY, 1, _roomProperties, preSettings),
      _impostorBots(IMPOSTOR_BOTS_KEY, 1, _roomProperties, preSettings),
      _crewmateBots(CREWMATE_BOTS_KEY, 1, _roomProperties, preSettings),
      _timeLimit(TIME_LIMIT_KEY, 1, _roomProperties, preSettings),
      _matchStartTime(MATCH_START_TIME_KEY, 1.0, _roomProperties, preSettings),
      _chosenImpostors(CHOSEN_IMPOSTORS_KEY, net::ByteArray{}, _roomProperties, preSettings),
      _hidingSpotStates(HIDE_SPOTS_KEY, net::ByteArray{}, _roomProperties, preSettings),
      _openedTasks(OPENED_TASKS_KEY, net::Dictionary{}, _roomProperties, preSettings),
      _private(PRIVATE_ROOM_KEY, false, _roomProperties, preSettings),
      _botStats(BOT_STATS_KEY, net::Dictionary{}, _roomProperties, preSettings) {
    if (!_preSettings) SaveSettings();
    // Set last, so building the defaults above cannot resize the room.
    SetCallbacks();
}

bool RoomSettings::SaveSettings() {
    if (!_roomProperties.IsHost()) return false;
    // IsHost has just found a client, so this one needs no null test.
    net::RoomClient* client = _roomProperties.Client();
    // The host reads its own values through the room at once, before the echo comes back.
    if (net::PropertyTable* room = _roomProperties.RoomProperties()) room->Merge(_roomProperties.values);
    return client->SetRoomProperties(_roomProperties.values);
}

// The lambdas hold this object's address, which stays good because the class cannot be copied.
void RoomSettings::SetCallbacks() {
    _totalImpostors.SetCallback([this](const std::uint8_t& v) { UpdateMaxPlayers(v); });
    _totalCrewmates.SetCallback([this](const std::uint8_t& v) { UpdateMaxPlayers(v); });
}

// The custom settings flag is not carried over: the target keeps its own. The closing save sends
// nothing when the target's machine is not the host.
void RoomSettings::CopySettings(const RoomSettings& from, RoomSettings& to) {
    to._totalTasks.CopyFrom(from._totalTasks);
    to._totalImpostors.CopyFrom(from._totalImpostors);
    to._totalCrewmates.CopyFrom(from._totalCrewmates);
    to._impostorSpeed.CopyFrom(from._impostorSpeed);
    to._crewmateSpeed.CopyFrom(from._crewmateSpeed);
    to._impostorKillCooldown.CopyFrom(from._impostorKillCooldown);
    to._sabotageCooldown.CopyFrom(from._sabotageCooldown);
    to._crewmatesAbilityCooldown.CopyFrom(from._crewmatesAbilityCooldown);
    to._impostorBots.CopyFrom(from._impostorBots);
    to._crewmateBots.CopyFrom(from._crewmateBots);
    to._timeLimit.CopyFrom(from._timeLimit);
    to._matchStartTime.CopyFrom(from._matchStartTime);
    to._chosenImpostors.CopyFrom(from._chosenImpostors);
    to._hidingSpotStates.CopyFrom(from._hidingSpotStates);
    to._botStats.CopyFrom(from._botStats);
    to._openedTasks.CopyFrom(from._openedTasks);
    to._private.CopyFrom(from._private);
    to._maxRealPlayers = from._maxRealPlayers;
    to.chosen_ = true;
    to.SaveSettings();
    to.SetCallbacks();
}

// Fetching has to come before the save: a new host that saved first would overwrite the running
// match's values with its own local ones.
void RoomSettings::FetchAllProperties() {
    // "C" too: a new host of a running match must keep watching its time limit.
    _customSettings.FetchAndSet();
    _totalTasks.FetchAndSet();
    _totalImpostors.FetchAndSet();
    _totalCrewmates.FetchAndSet();
    _impostorSpeed.FetchAndSet();
    _crewmateSpeed.FetchAndSet();
    _impostorKillCooldown.FetchAndSet();
    _sabotageCooldown.FetchAndSet();
    _crewmatesAbilityCooldown.FetchAndSet();
    _impostorBots.FetchAndSet();
    _crewmateBots.FetchAndSet();
    _timeLimit.FetchAndSet();
    _matchStartTime.FetchAndSet();
    _chosenImpostors.FetchAndSet();
    _hidingSpotStates.FetchAndSet();
    _botStats.FetchAndSet();
    _openedTasks.FetchAndSet();
    _private.FetchAndSet();
    SaveSettings();
}

void RoomSettings::Reset() {
    _botStats.Set(net::Dictionary{});
    net::Dictionary opened = _openedTasks.Get();
    opened.Clear();
    _openedTasks.Set(opened);
    _hidingSpotStates.Set(net::ByteArray{});
    SaveSettings();
}

void RoomSettings::LockRoom() {
    net::RoomClient* client = _roomProperties.Client();
    if (!client || !client->InRoom()) return;
    client->SetRoomVisible(false);
    client->SetRoomOpen(false);
}

void RoomSettings::UnlockRoom() {
    net::RoomClient* client = _roomProperties.Client();
    if (!client || !client->InRoom()) return;
    // A private room opens again but stays out of sight.
    client->SetRoomVisible(!_private.Get());
    client->SetRoomOpen(true);
}

// The changed amount is ignored because either total may have triggered the call; both are read
// again.
void RoomSettings::UpdateMaxPlayers(std::uint8_t) {
    if (_preSettings || !_roomProperties.IsHost()) return;
    // The sum is cut to one byte. With a human limit of 10, totals 5 and 1 give 6 seats, 12 and 2
    // give 10, and 200 and 56 wrap to 0, which the check below turns into 10.
    auto seats = static_cast<std::uint8_t>(_totalCrewmates.Get() + _totalImpostors.Get());
    std::uint8_t max = seats < _maxRealPlayers ? seats : _maxRealPlayers;
    // Seats that wrap to 0 would read as "no limit" to the room service: keep the human limit.
    if (max == 0) max = _maxRealPlayers;
    _roomProperties.Client()->SetRoomMaxPlayers(max);
}

// Starts with every player in the room and strikes out random ones until the human impostor seats
// are matched. Outside a room the stored list is empty.
void RoomSettings::PickImpostors() {
    net::RoomClient* client = _roomProperties.Client();
    engine::World& world = *_roomProperties.world;
    net::ByteArray chosen;
    if (client && client->InRoom())
        for (const auto& [number, player] : client->CurrentRoom()->players)
            chosen.push_back(static_cast<std::uint8_t>(number));
    // Computed as int so that more bots than impostors gives a negative number, not a large byte.
    // With 4 players, 2 impostors and 1 bot there is 1 seat, so three players are struck out.
    const int seats = static_cast<int>(_totalImpostors.Get()) - static_cast<int>(_impostorBots.Get());
    // The empty test ends the loop when seats is negative; the size test alone would go on erasing
    // from an empty list.
    while (!chosen.empty() && static_cast<int>(chosen.size()) > seats)
        chosen.erase(chosen.begin() + world.Random().Range(0, static_cast<int>(chosen.size())));
    world.Logger().Info("Chosen impostors:");
    for (std::uint8_t number : chosen)
        world.Logger().Infof("P{}", number);
    _chosenImpostors.Set(chosen);
}

}  // namespace game
