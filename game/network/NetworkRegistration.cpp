/*
 * Forwards one call to the static Register of each networking component, so a new component type
 * needs its own line here too.
 */
#include "game/network/NetworkRegistration.h"

#include "game/network/BalancingManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"

namespace game {

void RegisterNetworkTypes(engine::World& world) {
    NetworkManager::Register(world);
    BalancingManager::Register(world);
    NetworkView::Register(world);
    NetworkedPlayerBase::Register(world);
}

}  // namespace game
