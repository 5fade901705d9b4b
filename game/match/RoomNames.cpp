/*
 * Turns the room objects of a scene into readable names and tells which room a point belongs to.
 * StationRooms lists the children of the rooms root with their positions; RoomAt searches that
 * list, and NameInRoom appends its answer to a name. LabelRoomsOnMap writes the same spaced names
 * onto map labels, looking inside one given scene.
 */
#include "game/match/RoomNames.h"

#include <cctype>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/minimap/MapLabel.h"

namespace game {

namespace {

engine::GameObject* RoomsRoot(engine::World& world) {
    if (engine::GameObject* rooms = world.Find("Station/Rooms")) return rooms;
    return world.Find("Rooms");
}

}  // namespace

// Puts a space only where a capital follows a lower-case letter: MedBay becomes Med Bay, while
// O2Lab and MRILab stay whole.
std::string SpacedRoomName(const std::string& objectName) {
    std::string out;
    for (std::size_t i = 0; i < objectName.size(); ++i) {
        const char c = objectName[i];
        // isupper and islower are undefined for most negative char values, hence the casts.
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
            std::islower(static_cast<unsigned char>(objectName[i - 1])))
            out.push_back(' ');
        out.push_back(c);
    }
    return out;
}

std::vector<StationRoom> StationRooms(engine::World& world) {
    std::vector<StationRoom> rooms;
    engine::GameObject* root = RoomsRoot(world);
    if (!root) return rooms;
    for (engine::Transform* child : root->GetTransform().Children())
        rooms.push_back({SpacedRoomName(child->GetGameObject().Name()), child->Position()});
    return rooms;
}

std::string RoomAt(engine::World& world, const engine::Vector3& point) {
    std::string best;
    float nearest = std::numeric_limits<float>::max();
    for (const StationRoom& room : StationRooms(world)) {
        const float dx = room.middle.x - point.x, dz = room.middle.z - point.z;
        // Squared distance on the floor plane, height ignored: offsets 3 and 4 give 25, which
        // beats 6 and 0 at 36. The strict test below keeps the earlier room on a tie.
        const float d = dx * dx + dz * dz;
        if (d < nearest) {
            nearest = d;
            best = room.name;
        }
    }
    return best;
}

std::string NameInRoom(engine::World& world, const std::string& name, const engine::Vector3& point) {
    const std::string room = RoomAt(world, point);
    return room.empty() ? name : name + " - " + room;
}

void LabelRoomsOnMap(engine::World&, engine::Scene& scene) {
    engine::GameObject* root = nullptr;
    for (engine::GameObject* top : scene.RootObjects()) {
        engine::Transform* found = top->Name() == "Rooms" ? &top->GetTransform() : top->GetTransform().Find("Rooms");
        if (found) {
            root = &found->GetGameObject();
            break;
        }
    }
    if (!root) return;
    for (engine::Transform* child : root->GetTransform().Children()) {
        engine::GameObject& room = child->GetGameObject();
        // An existing label is kept, so a second call adds no duplicates.
        if (room.GetComponent<engine::MapLabel>()) continue;
        room.AddComponent<engine::MapLabel>()->_text = SpacedRoomName(room.Name());
    }
}

}  // namespace game
