// Three facts about every networked player that outlive its own machine: hidden in a spot, dead,
// and score. A human keeps them in its room-service player properties, a bot in its entry of the
// room property "BS"; NetworkedPlayerStats reads and writes both alike. Only the host writes them.
#pragma once

#include <cstdint>

#include "game/network/WireTypes.h"
#include "net/protocol/Value.h"

namespace engine {
class World;
}
namespace net {
class RoomClient;
struct RoomPlayer;
}  // namespace net

namespace game {

struct PlayerStatProperties {
    static constexpr const char* Hiden = "Hi";
    static constexpr const char* Dead = "De";
    static constexpr const char* Score = "Sc";
};

// Operations on a room-service player's custom properties. Reads and writes touch the locally
// held set; only GeneratePlayerStats(client, player) and Update send.
struct PlayerSyncStats {
    static net::PropertyTable GeneratePlayerStats();
    static bool GeneratePlayerStats(net::RoomClient& client, net::RoomPlayer& player);
    static void SetHiden(net::RoomPlayer& player, bool value);
    static void SetDead(net::RoomPlayer& player, bool value);
    static void SetScore(net::RoomPlayer& player, std::uint8_t value);
    // A fact that has not arrived yet reads as its initial value.
    static bool GetHiden(const net::RoomPlayer& player);
    static bool GetDead(const net::RoomPlayer& player);
    static std::uint8_t GetScore(const net::RoomPlayer& player);
    // Score + 1 in byte arithmetic (255 wraps to 0), written locally; the new value.
    static std::uint8_t AddScore(net::RoomPlayer& player);
    static bool Update(net::RoomClient& client, const net::RoomPlayer& player);
    static bool Reset(net::RoomClient& client, net::RoomPlayer& player) {
        return GeneratePlayerStats(client, player);
    }
};

class NetworkedPlayerStats {
public:
    // Creates the player's facts: the host publishes a human's initial values when it makes that
    // player's character (other machines leave them alone, so a late joiner never clears a kill)
    // and enters a new bot's record in "BS".
    NetworkedPlayerStats(engine::World& world, std::uint8_t id, bool bot);

    std::uint8_t Id() const { return _id; }
    bool IsBot() const { return _bot; }
    // The room player whose number is the id; none for a bot or a player that left.
    net::RoomPlayer* Player() const;
    // The bot's record as this machine sees it (the host's table, the room's value elsewhere).
    BotStats Bot() const;

    void SetHiden(bool value);
    bool GetHiden() const;
    void SetDead(bool value);
    bool GetDead() const;
    void SetScore(std::uint8_t value);
    std::uint8_t GetScore() const;
    std::uint8_t AddScore();
    // Sends the facts: a human's property set, or (for a bot) the host's whole room table.
    bool Update();

private:
    net::RoomClient* Client() const;
    void WriteBot(const BotStats& stats);
    // After a rejoin the room's facts stand: the host writes starting facts only where none are.
    bool KeptByRoom() const;
    bool HasBotEntry() const;

    engine::World* _world;
    std::uint8_t _id;
    bool _bot;
};

}  // namespace game
