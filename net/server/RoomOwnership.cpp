// Who owns how many of a room's live objects: the game shard sizes each player's message rate by it.
#include "net/server/Room.h"

namespace net {

std::vector<std::pair<PeerId, uint32_t>> Room::ObjectsPerPlayer() const {
    std::vector<std::pair<PeerId, uint32_t>> owned;
    owned.reserve(roster_.size());
    for (const auto& [number, peer] : roster_) {
        uint32_t n = 0;
        for (const auto& [viewId, view] : views_)
            if (view.roomObject ? number == host_ : view.creator == number) ++n;
        owned.emplace_back(peer, n);
    }
    return owned;
}

}  // namespace net
