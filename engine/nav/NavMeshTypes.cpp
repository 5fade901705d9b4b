/*
 * Copies out, resets and measures a path's corners, going by count_ and not by the buffer's size,
 * because slots past count_ may still hold corners of an earlier query.
 */
#include "engine/nav/NavMeshTypes.h"

#include <algorithm>

namespace engine {

int NavMeshPath::GetCornersNonAlloc(Vector3* out, int capacity) const {
    if (!out || capacity <= 0) return 0;
    int n = std::min(count_, capacity);
    std::copy(corners_.begin(), corners_.begin() + n, out);
    return n;
}

void NavMeshPath::ClearCorners() {
    SetResult(NavMeshPathStatus::PathInvalid, 0, false);
}

float NavMeshPath::Length() const {
    float total = 0.f;
    for (int i = 1; i < count_; ++i)
        total += glm::distance(corners_[static_cast<size_t>(i - 1)], corners_[static_cast<size_t>(i)]);
    return total;
}

}  // namespace engine
