// What the player needs from the scene's tasks manager: the host's grant of an open (the player
// it names answers by broadcasting its position, so every copy sees it standing at the station)
// and the force-close of the local player's open station when it dies; while that station is
// open the player's presses are the station's. The tasks manager
// implements it and registers it in the world's registry for its scene's life.
#pragma once

#include <cstdint>

#include "engine/core/Callback.h"

namespace game {

class IPlayerTaskLink {
public:
    virtual ~IPlayerTaskLink() = default;
    // Raised with (station id, player id) when the host's grant of an open arrives.
    virtual engine::Callback<std::uint32_t, std::uint8_t>& OpenTaskConfirmationReceived() = 0;
    // Closes the local player's station view without asking anyone.
    virtual void LocalForceClose() = 0;
    // The local player holds an open station: it takes the player's presses meanwhile.
    virtual bool LocalStationOpen() const = 0;
};

inline constexpr const char* kPlayerTaskLinkName = "tasks manager";

}  // namespace game
