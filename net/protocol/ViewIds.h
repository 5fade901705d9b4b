// Network view ids. Scene views (objects placed in a scene, the same on every machine) are 1..999
// and belong to the room's host. A player's objects are player * 1000 + n (n in 1..999). Room
// objects, which outlive their creator and are owned by whoever is host, are 1,000,000,000 +
// creator * 1000 + n. Player numbers therefore stay below 1,000,000; the server refuses joins past it.
#pragma once

#include <cstdint>

namespace net {

inline constexpr int32_t kMaxSceneViewId = 999;
inline constexpr int32_t kViewsPerPlayer = 1000;
inline constexpr int32_t kRoomViewBase = 1'000'000'000;
inline constexpr int32_t kMaxPlayerNumber = 999'999;

inline bool IsSceneView(int32_t viewId) {
    return viewId >= 1 && viewId <= kMaxSceneViewId;
}
inline bool IsRoomObjectId(int32_t viewId) {
    return viewId > kRoomViewBase;
}
// The player whose id range holds `viewId` (0 for scene views and impossible ids).
inline int32_t ViewCreator(int32_t viewId) {
    if (viewId <= kMaxSceneViewId) return 0;
    int32_t local = IsRoomObjectId(viewId) ? viewId - kRoomViewBase : viewId;
    if (local % kViewsPerPlayer == 0) return 0;
    int32_t player = local / kViewsPerPlayer;
    return player <= kMaxPlayerNumber ? player : 0;
}

}  // namespace net
