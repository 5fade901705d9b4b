/*
 * Keeps a few facts about each networked player and routes every read and write by whether the id
 * belongs to a bot. A human's facts sit in the properties of its room player; a bot's are one
 * record in a dictionary inside the room settings, keyed by id. Setters and AddScore change only
 * what this machine holds, so a caller makes its changes first and then sends them with Update.
 * The room client, player and settings are looked up again on each call, because any of them may
 * be absent, and reads then fall back to initial values.
 */
#include "game/network/PlayerStats.h"

#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

net::PropertyTable PlayerSyncStats::GeneratePlayerStats() {
    // Each value is built with the exact type its getter asks for; the score is a byte here
    // because GetScore reads a byte.
    return net::PropertyTable{{std::string(PlayerStatProperties::Hiden), net::Value(false)},
                              {std::string(PlayerStatProperties::Dead), net::Value(false)},
                              {std::string(PlayerStatProperties::Score), net::Value(std::uint8_t{0})}};
}

bool PlayerSyncStats::GeneratePlayerStats(net::RoomClient& client, net::RoomPlayer& player) {
    net::PropertyTable fresh = GeneratePlayerStats();
    // Merging locally before sending lets this machine read the starting facts at once. It also
    // overwrites facts already held, which is why the constructor checks for kept ones before it
    // calls this.
    player.properties.Merge(fresh);
    return client.SetPlayerProperties(player.number, fresh);
}

void PlayerSyncStats::SetHiden(net::RoomPlayer& player, bool value) {
    player.properties.Set(std::string(PlayerStatProperties::Hiden), net::Value(value));
}
void PlayerSyncStats::SetDead(net::RoomPlayer& player, bool value) {
    player.properties.Set(std::string(PlayerStatProperties::Dead), net::Value(value));
}
void PlayerSyncStats::SetScore(net::RoomPlayer& player, std::uint8_t value) {
    player.properties.Set(std::string(PlayerStatProperties::Score), net::Value(value));
}

namespace {
template <class T>
T ReadFact(const net::RoomPlayer& player, const char* key, T initial) {
    const net::Value* v = player.properties.Find(std::string(key));
    return v ? v->GetOr<T>(initial) : initial;
}
}  // namespace

bool PlayerSyncStats::GetHiden(const net::RoomPlayer& player) {
    return ReadFact(player, PlayerStatProperties::Hiden, false);
}
bool PlayerSyncStats::GetDead(const net::RoomPlayer& player) {
    return ReadFact(player, PlayerStatProperties::Dead, false);
}
std::uint8_t PlayerSyncStats::GetScore(const net::RoomPlayer& player) {
    // The type is spelled out because a bare 0 would make T an int, which is not the type the
    // score is stored as.
    return ReadFact<std::uint8_t>(player, PlayerStatProperties::Score, 0);
}

std::uint8_t PlayerSyncStats::AddScore(net::RoomPlayer& player) {
    // A score that has not arrived counts as 0, so the first point stores 1. The sum is an int and
    // is cut back to a byte.
    auto score = static_cast<std::uint8_t>(GetScore(player) + 1);
    SetScore(player, score);
    return score;
}

bool PlayerSyncStats::Update(net::RoomClient& client, const net::RoomPlayer& player) {
    // Sends the whole property set held for this player, so several setter calls need just one
    // Update.
    return client.SetPlayerProperties(player.number, player.properties);
}

NetworkedPlayerStats::NetworkedPlayerStats(engine::World& world, std::uint8_t id, bool bot)
    : _world(&world), _id(id), _bot(bot) {
    net::RoomClient* client = Client();
    // Outside a room there is nowhere to keep the facts, so the object is built but writes
    // nothing.
    if (!client || !client->InRoom()) return;
    if (!_bot) {
        // Only the host writes a player's facts, its starting ones too: the room refuses anybody
        // else's writes, so no client can clear its own death or raise its score.
        net::RoomPlayer* player = Player();
        // The three starting facts are written together, so finding Dead stands for finding them
        // all. In a fresh match they are written without looking; after a rejoin they are written
        // only if Dead is missing, so a player already killed stays dead.
        if (player && client->IsHost() && !(KeptByRoom() && player->properties.Find(std::string(PlayerStatProperties::Dead))))
            PlayerSyncStats::GeneratePlayerStats(*client, *player);
        return;
    }
    // The same rule for a bot, with its dictionary entry as the sign of kept facts. WriteBot fills
    // only the local table, so the new record travels with the next settings save.
    if (client->IsHost() && !(KeptByRoom() && HasBotEntry())) WriteBot(BotStats{});
}

net::RoomClient* NetworkedPlayerStats::Client() const {
    return _world->Registry().Get<net::RoomClient>();
}

net::RoomPlayer* NetworkedPlayerStats::Player() const {
    if (_bot) return nullptr;
    net::RoomClient* client = Client();
    return client && client->InRoom() ? client->GetPlayer(_id) : nullptr;
}

bool NetworkedPlayerStats::KeptByRoom() const {
    NetworkManager* manager = NetworkManager::Instance(*_world);
    return manager && manager->RejoinedScene();
}

bool NetworkedPlayerStats::HasBotEntry() const {
    NetworkManager* manager = NetworkManager::Instance(*_world);
    RoomSettings* settings = manager ? manager->GetRoomSettings() : nullptr;
    // The id is widened to a 32-bit integer because that is how WriteBot builds the key; both
    // sides must form it alike.
    return settings && settings->BotStats().Get().Find(net::Value(static_cast<std::int32_t>(_id)));
}

BotStats NetworkedPlayerStats::Bot() const {
    NetworkManager* manager = NetworkManager::Instance(*_world);
    RoomSettings* settings = manager ? manager->GetRoomSettings() : nullptr;
    if (!settings) return {};
    // Get returns a copy, and entry points into it, so the copy has to live in a local until the
    // record is read.
    net::Dictionary stats = settings->BotStats().Get();
    const net::Value* entry = stats.Find(net::Value(static_cast<std::int32_t>(_id)));
    if (!entry) return {};
    // An entry that does not decode reads like a missing one: a default record.
    return ReadBotStats(*entry).value_or(BotStats{});
}

void NetworkedPlayerStats::WriteBot(const BotStats& stats) {
    NetworkManager* manager = NetworkManager::Instance(*_world);
    RoomSettings* settings = manager ? manager->GetRoomSettings() : nullptr;
    if (!settings) return;
    // The dictionary is one property and is replaced whole, so the change starts from the current
    // copy to keep the other bots' records.
    net::Dictionary all = settings->BotStats().Get();
    all.Set(net::Value(static_cast<std::int32_t>(_id)), MakeBotStatsValue(stats));
    settings->BotStats().Set(all);  // only the host's table takes it
}

void NetworkedPlayerStats::SetHiden(bool value) {
    if (_bot) {
        // Reads the full record, changes one field and writes it all back; building a new record
        // here would reset the bot's death and score.
        BotStats s = Bot();
        s.Hiden = value;
        WriteBot(s);
    } else if (net::RoomPlayer* p = Player()) {
        PlayerSyncStats::SetHiden(*p, value);
    }
}

bool NetworkedPlayerStats::GetHiden() const {
    if (_bot) return Bot().Hiden;
    net::RoomPlayer* p = Player();
    return p && PlayerSyncStats::GetHiden(*p);
}

void NetworkedPlayerStats::SetDead(bool value) {
    if (_bot) {
        BotStats s = Bot();
        s.Dead = value;
        WriteBot(s);
    } else if (net::RoomPlayer* p = Player()) {
        PlayerSyncStats::SetDead(*p, value);
    }
}

bool NetworkedPlayerStats::GetDead() const {
    if (_bot) return Bot().Dead;
    net::RoomPlayer* p = Player();
    return p && PlayerSyncStats::GetDead(*p);
}

void NetworkedPlayerStats::SetScore(std::uint8_t value) {
    if (_bot) {
        BotStats s = Bot();
        s.Score = value;
        WriteBot(s);
    } else if (net::RoomPlayer* p = Player()) {
        PlayerSyncStats::SetScore(*p, value);
    }
}

std::uint8_t NetworkedPlayerStats::GetScore() const {
    if (_bot) return Bot().Score;
    net::RoomPlayer* p = Player();
    return p ? PlayerSyncStats::GetScore(*p) : 0;
}

std::uint8_t NetworkedPlayerStats::AddScore() {
    if (_bot) {
        BotStats s = Bot();
        s.Score = static_cast<std::uint8_t>(s.Score + 1);
        WriteBot(s);
        return s.Score;
    }
    net::RoomPlayer* p = Player();
    return p ? PlayerSyncStats::AddScore(*p) : 0;
}

bool NetworkedPlayerStats::Update() {
    net::RoomClient* client = Client();
    if (!client) return false;
    if (_bot) {
        NetworkManager* manager = NetworkManager::Instance(*_world);
        // A bot has no property set of its own, so the settings table is sent whole. One call
        // therefore carries the changes of all bots, and it returns false on a machine that is not
        // the host.
        return manager && manager->GetRoomSettings() && manager->GetRoomSettings()->SaveSettings();
    }
    net::RoomPlayer* p = Player();
    return p && PlayerSyncStats::Update(*client, *p);
}

}  // namespace game
