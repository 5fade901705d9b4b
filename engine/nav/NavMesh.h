// One loaded navmesh (Detour) and its queries: paths from a start to a target with their status
// and corners, and the nearest navmesh point within a radius. Queries run on the main thread,
// write into caller-owned results and allocate nothing (the scratch buffers are made at load).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshTypes.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Takes packed data from BuildNavMeshData (or a cache file). False with a reason when the
    // bytes are not a navmesh of this Detour version; the old navmesh is then gone.
    bool Load(const std::vector<unsigned char>& data, std::string& error);
    void Clear();
    bool IsLoaded() const { return mesh_ != nullptr; }
    int PolygonCount() const;

    // How far above/below and around a path's start and target the navmesh is looked for.
    Vector3 endpointExtents{1.f, 2.f, 1.f};

    // A path over the areas of `areaMask` (kAllNavAreas for all) into `path`; returns true when
    // it has corners (complete or partial).
    bool CalculatePath(const Vector3& start, const Vector3& target, int areaMask, NavMeshPath& path) const;
    // The same into a plain buffer: returns the number of corners written and sets `status`.
    int CalculatePath(const Vector3& start, const Vector3& target, int areaMask, Vector3* corners,
                      int capacity, NavMeshPathStatus& status) const;
    // The nearest navmesh point no farther than `maxDistance` from `point`.
    bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) const;

    dtNavMesh* Detour() const { return mesh_; }
    dtNavMeshQuery* Query() const { return query_; }

    static constexpr int kMaxPathPolygons = 1024;
    static constexpr int kMaxSearchNodes = 4096;

private:
    void SetFilter(int areaMask) const;

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    struct Scratch;  // polygon buffers of one path query
    std::unique_ptr<Scratch> scratch_;
};

}  // namespace engine
