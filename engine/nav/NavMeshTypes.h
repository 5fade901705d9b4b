// The plain records of navigation queries: a path's status and corners (a caller-owned buffer
// that is filled, never grown, by a query), the nearest-point answer and the area mask that
// means every area. Units are metres in world space, Y up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Every navigation area (the game walks all of them).
inline constexpr int kAllNavAreas = -1;

// Complete: the corners reach the target. Partial: the target cannot be reached (or the corner
// buffer was too small), the corners end at the nearest reachable point. Invalid: the start or
// the target is not on or near the navmesh, or there is no navmesh; no corners.
enum class NavMeshPathStatus : int { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

// A computed path. The corner buffer is allocated once with its capacity; queries fill it.
class NavMeshPath {
public:
    static constexpr int kDefaultCapacity = 256;
    explicit NavMeshPath(int capacity = kDefaultCapacity) : corners_(capacity > 1 ? capacity : 2) {}

    NavMeshPathStatus Status() const { return status_; }
    // The corners from the start point to the end point (both included).
    const Vector3* Corners() const { return corners_.data(); }
    int CornerCount() const { return count_; }
    const Vector3& Corner(int i) const { return corners_[static_cast<size_t>(i)]; }
    int Capacity() const { return static_cast<int>(corners_.size()); }
    // True when the route had more corners than the buffer holds (the status is then Partial).
    bool BufferTooSmall() const { return tooSmall_; }
    // Copies up to `capacity` corners; returns how many were written.
    int GetCornersNonAlloc(Vector3* out, int capacity) const;
    // Empties the path (status Invalid).
    void ClearCorners();
    // Length along the corners.
    float Length() const;

    // Filled by the queries.
    Vector3* MutableCorners() { return corners_.data(); }
    void SetResult(NavMeshPathStatus status, int count, bool tooSmall) {
        status_ = status;
        count_ = count;
        tooSmall_ = tooSmall;
    }

private:
    std::vector<Vector3> corners_;
    int count_ = 0;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    bool tooSmall_ = false;
};

// The answer of a nearest-point query.
struct NavMeshHit {
    Vector3 position{0.f};  // the nearest point on the navmesh
    Vector3 normal{0.f, 1.f, 0.f};
    float distance = 0.f;  // from the query point to `position`
    int mask = 0;          // area mask of the polygon found
    bool hit = false;
};

}  // namespace engine
