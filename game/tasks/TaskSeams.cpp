/*
 * Answers questions of mode and role afresh from the world's registry and room session on each
 * call, keeping no state, so an answer can change once a match controller or the local player
 * appears.
 */
#include "game/tasks/TaskSeams.h"

#include "engine/core/World.h"
#include "game/network/MatchLink.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"

namespace game {

namespace {
gameMode ModeOf(engine::World& world) {
    IMatchController* match = world.Registry().Get<IMatchController>();
    // With no match controller registered the world counts as the campaign.
    return match ? match->GetGameMode() : gameMode::Campaing;
}
}  // namespace

bool InOnlineMatch(engine::World& world) {
    return ModeOf(world) == gameMode::Multiplayer;
}

bool InCampaign(engine::World& world) {
    return ModeOf(world) == gameMode::Campaing;
}

bool MachineShowsTasks(engine::World& world) {
    if (!InOnlineMatch(world)) return true;
    RoomSession* network = RoomSession::Of(world);
    NetworkedPlayerBase* local = network ? network->LocalPlayer() : nullptr;
    return !(local && local->Type() == playerType::Imposter);
}

}  // namespace game
