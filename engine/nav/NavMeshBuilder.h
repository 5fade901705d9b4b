// Turns level triangles into navmesh data with Recast (one tile covering the whole level) and
// packs it for Detour. The packed bytes are what the navigation caches on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Sizes in metres, slope in degrees. The defaults fit the game's characters (a capsule of
// radius 0.4 and height 1.8 that steps up 0.4) on a level of tens of metres.
struct NavBuildSettings {
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float agentHeight = 1.8f;
    float agentRadius = 0.4f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.f;
    float regionMinSize = 4.f;     // in cells (squared): smaller islands are dropped
    float regionMergeSize = 20.f;  // in cells (squared)
    float edgeMaxLength = 12.f;
    float edgeMaxError = 1.3f;
    int vertsPerPoly = 6;
    float detailSampleDistance = 6.f;  // in cells
    float detailSampleMaxError = 1.f;  // in cells

    // Mixed into the cache key, so a change of settings never reuses an old navmesh.
    std::uint64_t Hash() const;
};

// Builds packed Detour navmesh data from triangles (indices into `vertices`, three a triangle,
// counter-clockwise seen from above for floors; Recast takes both windings for slopes).
// Returns false with a reason when there is nothing walkable or a stage fails.
bool BuildNavMeshData(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                      const NavBuildSettings& settings, std::vector<unsigned char>& out, std::string& error);

}  // namespace engine
