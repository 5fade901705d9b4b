// What the network manager needs of the scene's match controller. The match controller registers
// itself in the world's registry for its scene's life. The parts of online play that live
// elsewhere plug in through the provider interfaces of NetworkProviders.h.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/Math.h"
#include "game/network/NetworkTypes.h"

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

}  // namespace game
