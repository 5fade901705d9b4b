// A labelled place in a level that game components are attached to or look up: spawn points,
// patrol points, hiding spots, task and challenge stations. It carries the place's kind, its id
// (unique and non-zero among places of a kind that need one), a variant (a station's minigame,
// a hiding spot's "Locker" or "Vent"), a display label and, for paired stations, the pair.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class TypeRegistry;
class World;

class LevelMarker : public Component {
public:
    std::string _kind;  // "CrewmateSpawn", "ImpostorSpawn", "MonsterSpawn", "PatrolPoint",
                        // "HidingSpot", "Task", "ChallengeTask"
    std::uint32_t _id = 0;
    std::string _variant;
    std::string _label;
    Ref<GameObject> _pair;  // the paired station, when there is one

    static void Register(TypeRegistry& types);
};

// Every marker of a kind in the open scenes, in scene order.
std::vector<LevelMarker*> FindLevelMarkers(World& world, const std::string& kind);

}  // namespace engine
