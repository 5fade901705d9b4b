// The detached room-settings holder that carries match settings into the next lobby: filled in
// the main menu before a room exists, or by the host's rematch; the lobby copies it into the room
// and drops it. One per world (it survives scene loads).
#pragma once

#include <memory>

#include "engine/core/World.h"
#include "game/network/RoomSettings.h"

namespace game {

struct PreSettingsStore {
    std::unique_ptr<RoomSettings> _preSettings;
};

inline PreSettingsStore& GetPreSettingsStore(engine::World& world) {
    if (auto* store = world.Registry().Get<PreSettingsStore>()) return *store;
    return world.Registry().Emplace<PreSettingsStore>();
}

}  // namespace game
