// The station's rooms by name, as a newcomer reads them: the play scene's "Rooms" objects (their
// names spaced, "SignalDeck" read "Signal Deck"), the room a point is in (the nearest room's
// middle), a station's name with its room, and the room names put on the full-screen map.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace game {

struct StationRoom {
    std::string name;  // spaced, for the screen
    engine::Vector3 middle{0.f};
};

// "SignalDeck" → "Signal Deck", "PumpRoom" → "Pump Room".
std::string SpacedRoomName(const std::string& objectName);
// The rooms of the active play scene; none in a scene without them.
std::vector<StationRoom> StationRooms(engine::World& world);
// The name of the room whose middle is nearest `point` (empty without rooms).
std::string RoomAt(engine::World& world, const engine::Vector3& point);
// "Fix Wiring - Pump Room": a station's name with the room it stands in, as the task list and
// the task marker read; the name alone in a scene without rooms.
std::string NameInRoom(engine::World& world, const std::string& name, const engine::Vector3& point);
// A name label on the full-screen map over every room of `scene`.
void LabelRoomsOnMap(engine::World& world, engine::Scene& scene);

}  // namespace game
