/*
 * Owns one Detour navmesh with its query object and answers path and nearest-point questions from
 * them. Queries fail until Load has succeeded, and again after Clear. Path and position queries
 * write their area mask into one shared filter, and path searches share one polygon buffer, so
 * these const methods still change state and must not overlap.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cstring>

namespace engine {

struct NavMesh::Scratch {
    dtPolyRef polys[kMaxPathPolygons];
};

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()), scratch_(std::make_unique<Scratch>()) {}

// Defined here because unique_ptr can only destroy the filter and Scratch where their types are
// complete.
NavMesh::~NavMesh() {
    Clear();
}

// The query goes first because it points into the mesh. Nulling both pointers lets Clear run again
// at no cost.
void NavMesh::Clear() {
    if (query_) dtFreeNavMeshQuery(query_);
    if (mesh_) dtFreeNavMesh(mesh_);
    query_ = nullptr;
    mesh_ = nullptr;
}

bool NavMesh::Load(const std::vector<unsigned char>& data, std::string& error) {
    Clear();
    if (data.empty()) {
        error = "empty navmesh data";
        return false;
    }
    // Detour keeps (and later frees) a buffer of its own allocator.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!copy) {
        error = "out of memory for the navmesh";
        return false;
    }
    std::memcpy(copy, data.data(), data.size());
    mesh_ = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA a successful init hands `copy` to the mesh, and dtFreeNavMesh later
    // frees both.
    if (!mesh_ || dtStatusFailed(mesh_->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
        // A refused tile stays ours to free.
        if (mesh_) dtFreeNavMesh(mesh_);
        dtFree(copy);
        mesh_ = nullptr;
        error = "the navmesh data is not valid";
        return false;
    }
    query_ = dtAllocNavMeshQuery();
    if (!query_ || dtStatusFailed(query_->init(mesh_, kMaxSearchNodes))) {
        Clear();
        error = "out of memory for navmesh queries";
        return false;
    }
    return true;
}

int NavMesh::PolygonCount() const {
    if (!mesh_) return 0;
    int count = 0;
    // The const pointer selects the public getTile overload; the non-const one is private to
    // dtNavMesh.
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (tile && tile->header) count += tile->header->polyCount;
    }
    return count;
}

// A polygon passes when its flags share a bit with the low 16 bits of the mask: flag 1 passes mask
// 3 but not mask 2.
void NavMesh::SetFilter(int areaMask) const {
    filter_->setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter_->setExcludeFlags(0);
}

bool NavMesh::CalculatePath(const Vector3& start, const Vector3& target, int areaMask,
                            NavMeshPath& path) const {
    NavMeshPathStatus status;
    int n = CalculatePath(start, target, areaMask, path.MutableCorners(), path.Capacity(), status);
    // The buffer version reports cut-off corners only as PathPartial, so a partial result that
    // also fills the buffer is taken as too small.
    bool tooSmall = status == NavMeshPathStatus::PathPartial && n == path.Capacity();
    path.SetResult(status, n, tooSmall);
    return n > 0;
}

int NavMesh::CalculatePath(const Vector3& start, const Vector3& target, int areaMask, Vector3* corners,
                           int capacity, NavMeshPathStatus& status) const {
    // Set first, so each early return below leaves PathInvalid with zero corners.
    status = NavMeshPathStatus::PathInvalid;
    if (!query_ || !corners || capacity < 2) return 0;
    SetFilter(areaMask);
    // These are half extents: the default box reaches 1 to each side and 2 both up and down.
    const float* ext = &endpointExtents.x;
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    if (dtStatusFailed(query_->findNearestPoly(&start.x, ext, filter_.get(), &startRef, startPt)) ||
        !startRef)
        return 0;
    if (dtStatusFailed(query_->findNearestPoly(&target.x, ext, filter_.get(), &endRef, endPt)) || !endRef)
        return 0;

    int npolys = 0;
    dtStatus found = query_->findPath(startRef, endRef, startPt, endPt, filter_.get(), scratch_->polys,
                                      &npolys, kMaxPathPolygons);
    if (dtStatusFailed(found) || npolys == 0) return 0;
    // findPath can succeed without reaching the end polygon, for instance when the target is cut
    // off, so the last polygon is compared as well.
    bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT) || scratch_->polys[npolys - 1] != endRef;
    if (partial) {
        // The route ends at the point of the last reachable polygon nearest the target.
        float closest[3];
        if (dtStatusSucceed(
                query_->closestPointOnPoly(scratch_->polys[npolys - 1], &target.x, closest, nullptr)))
            std::memcpy(endPt, closest, sizeof endPt);
    }
    int count = 0;
    dtStatus straight = query_->findStraightPath(startPt, endPt, scratch_->polys, npolys, &corners[0].x,
                                                 nullptr, nullptr, &count, capacity, 0);
    if (dtStatusFailed(straight) || count == 0) return 0;
    // The corners that did fit are still a usable beginning of the route.
    if (dtStatusDetail(straight, DT_BUFFER_TOO_SMALL)) partial = true;
    status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return count;
}

bool NavMesh::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) const {
    hit = NavMeshHit{};
    // Written as a negated comparison so that NaN is refused too.
    if (!query_ || !(maxDistance > 0.f)) return false;
    SetFilter(areaMask);
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(&point.x, ext, filter_.get(), &ref, nearest)) || !ref)
        return false;
    Vector3 p{nearest[0], nearest[1], nearest[2]};
    float d = glm::distance(point, p);
    // The search box is a cube, so its corners lie beyond the radius: with maxDistance 2, an
    // offset of (1.5, 1.5, 1.5) is about 2.6 away and is refused.
    if (d > maxDistance) return false;
    unsigned char area = 0;
    mesh_->getPolyArea(ref, &area);
    hit.position = p;
    hit.distance = d;
    hit.mask = 1 << area;
    hit.hit = true;
    return true;
}

}  // namespace engine
