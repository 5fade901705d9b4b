/*
 * Turns level triangles into one packed Detour tile by way of Recast, and hashes the settings that
 * shape it. The stages run in a fixed order, each reading the one before: voxelise, filter,
 * compact, erode, split into regions, trace contours, make polygons, add height detail, pack. A
 * failing stage returns false with a reason and leaves `out` empty, while the smart pointers free
 * the Recast objects. The resulting bytes are what NavMesh::Load accepts.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace engine {

namespace {
// Recast's own objects freed by their own functions.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Folds the float's bit pattern in, low byte first, by xor and multiply as in FNV-1a. Shifting
// instead of reading memory keeps the result independent of byte order, and 0 and -0 hash
// differently.
std::uint64_t Mix(std::uint64_t h, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
    return h;
}
}  // namespace

std::uint64_t NavBuildSettings::Hash() const {
    std::uint64_t h = 14695981039346656037ull;
    // The order of this list is part of the result: moving or adding a setting changes the hash.
    // The geometry is not covered.
    for (float v : {cellSize, cellHeight, agentHeight, agentRadius, agentMaxClimb, agentMaxSlope,
                    regionMinSize, regionMergeSize, edgeMaxLength, edgeMaxError,
                    static_cast<float>(vertsPerPoly), detailSampleDistance, detailSampleMaxError})
        h = Mix(h, v);
    return h;
}

bool BuildNavMeshData(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                      const NavBuildSettings& s, std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    const int nverts = static_cast<int>(vertices.size());
    // One or two leftover indices are dropped: 8 indices make 2 triangles.
    const int ntris = static_cast<int>(indices.size() / 3);
    if (nverts == 0 || ntris == 0) {
        error = "no level geometry to build a navmesh from";
        return false;
    }
    // Recast reads vertices through these indices without bounds checks, so a bad one must be
    // caught here.
    for (int i : indices)
        if (i < 0 || i >= nverts) {
            error = "a triangle index is out of range";
            return false;
        }
    static_assert(sizeof(Vector3) == 3 * sizeof(float), "vertices are read as packed floats");
    const float* verts = &vertices[0].x;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so voxel rounding does not grant the agent
    // extra clearance or step height. With cells 0.2 high, a height of 1.7 becomes 9 cells and a
    // climb of 0.5 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // Region sizes are side lengths in cells, squared into areas: 8 becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    // Detour stores at most six vertices per polygon; a larger value makes dtCreateNavMeshData
    // fail at the end.
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    // Sample distance counts in cell widths and sample error in cell heights. A distance below 0.9
    // switches the extra height samples off.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The limit is 16,777,216 cells, so a grid of 4096 by 4096 is just accepted.
    if (cfg.width <= 0 || cfg.height <= 0 || static_cast<long>(cfg.width) * cfg.height > 16l * 1024 * 1024) {
        error = "the level is too large or degenerate for one navmesh tile";
        return false;
    }

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "out of memory for the navmesh heightfield";
        return false;
    }
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    // Only triangles whose upward normal is within the slope limit are marked, so winding matters.
    // The others keep area 0 but are still rasterised and act as obstacles.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, indices.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, indices.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb)) {
        error = "rasterising the level failed";
        return false;
    }
    // This pass comes first because it can make spans walkable again, such as kerbs, which the
    // ledge and headroom passes must then be able to reject.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = "building the compact heightfield failed";
        return false;
    }
    // The compact field replaces the solid one from here on, so freeing it early lowers peak
    // memory.
    solid.reset();
    // Eroding by the radius lets an agent's centre follow a polygon edge without its body entering
    // the wall. It must precede the distance field, which the region split reads.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "partitioning the walkable area failed";
        return false;
    }
    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = "tracing the walkable contours failed";
        return false;
    }
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = "building the navmesh polygons failed";
        return false;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        error = "building the navmesh detail failed";
        return false;
    }
    if (pmesh->npolys == 0) {
        error = "the level has no walkable surface";
        return false;
    }
    // One area for now; its flag bit is the bit of the area mask that queries filter by.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Recast's walkable id is 63, too large for a bit in the 16-bit flags. As area 0 it gets
        // flag 1, matching the `1 << area` that SamplePosition reports.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
        pmesh->flags[i] = static_cast<unsigned short>(1u << pmesh->areas[i]);
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding-volume tree lets nearest-polygon searches skip most of the tile.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "packing the navmesh failed (too many vertices for one tile?)";
        return false;
    }
    // Detour allocated the buffer, so it is copied into the vector and released with dtFree, not
    // delete.
    out.assign(data, data + size);
    dtFree(data);
    return true;
}

}  // namespace engine
