// What the network manager needs of the scene's match controller, and the hooks where the parts
// of online play that live elsewhere (kill arbitration, bot brains, the shop's saved look) plug
// in. The match controller registers itself in the world's registry for its scene's life.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/Math.h"
#include "game/network/NetworkTypes.h"
#include "net/client/ClientTypes.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class IMatchController {
public:
    virtual ~IMatchController() = default;
    virtual gameMode GetGameMode() const = 0;
    virtual bool IsGameOver() const = 0;
    // Index of the spawn place for a new player of that role.
    virtual std::uint8_t GetNextSpawnPoint(playerType role) = 0;
    // The place for that index; none when the scene has no such point.
    virtual engine::Transform* GetSpawnPoint(std::uint8_t index, playerType role) = 0;
    // Where a character spawned at that index goes (a shared point puts it at a small offset);
    // false when there is no such place.
    virtual bool GetSpawnPlace(std::uint8_t index, playerType role, engine::Vector3& position,
                               engine::Quaternion& rotation) = 0;
    // Receivers of raised events 7 and 8.
    virtual void StartCountdown(double timestamp) = 0;
    virtual void ConfirmMatchStart(bool confirm) = 0;
};

// Hooks filled by the parts that own them; each does nothing while unset.
struct NetworkHooks {
    // Kill arbitration: the raw events 4, 5 and 6.
    std::function<void(const net::ReceivedEvent&)> onKillEvent;
    // Adds and configures the bot brain of a bot the host just spawned.
    std::function<void(engine::GameObject& bot)> installBotBrain;
    // The local player's saved colour index and hat number (the shop's choices).
    std::function<std::pair<int, int>()> savedLook;
    // Number of hats a bot may draw from (the shop's hat list).
    std::function<int()> hatCount;
};

}  // namespace game
