// Memory the room server spends per room and per player, measured on the heap.
#pragma once

#include <cstddef>

namespace bench {

struct Footprint {
    double bytesPerRoom = 0;    // a room with the game's eighteen properties, no players
    double bytesPerPlayer = 0;  // a player with its three properties, its session and its ENet slot
};

Footprint MeasureFootprint(int rooms, int playersPerRoom);

}  // namespace bench
