// The tasks' announcements that only the host makes (grants, closes, completions, the deck's seed,
// the sabotage lock and its cooldown): a guest can send the same call, so a receiver takes it only
// from the host, or replayed from a host that has since left the room.
#pragma once

#include "game/network/RemoteCalls.h"

namespace engine {
class World;
}

namespace game {

// False (and a warning naming the call) for anybody else.
bool SentByHost(engine::World& world, const RpcInfo& info, const char* method);

}  // namespace game
