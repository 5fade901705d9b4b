/*
 * Registers the marker's five scene fields with the type registry, and finds markers by scanning
 * them all and comparing the kind string exactly.
 */
#include "engine/nav/LevelMarker.h"

#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

void LevelMarker::Register(TypeRegistry& types) {
    types.Register<LevelMarker>("LevelMarker")
        .Field("_kind", &LevelMarker::_kind)
        .Field("_id", &LevelMarker::_id)
        .Field("_variant", &LevelMarker::_variant)
        .Field("_label", &LevelMarker::_label)
        .Field("_pair", &LevelMarker::_pair);
}

std::vector<LevelMarker*> FindLevelMarkers(World& world, const std::string& kind) {
    std::vector<LevelMarker*> out;
    // A kind that no marker carries gives an empty vector.
    for (LevelMarker* m : world.FindObjectsOfType<LevelMarker>(true))
        if (m->_kind == kind) out.push_back(m);
    return out;
}

}  // namespace engine
