/*
 * Gives the match flow one entry point that runs each component's own registration on the same
 * world; a new component type needs its call here before a scene or template can hold it.
 */
#include "game/match/MatchRegistration.h"

#include "game/match/AISpawner.h"
#include "game/match/EndGame.h"
#include "game/match/EndPanel.h"
#include "game/match/LevelManager.h"
#include "game/match/LevelNotice.h"
#include "game/match/LobbyCountdown.h"
#include "game/match/MonsterGrace.h"
#include "game/match/MatchFollowers.h"

namespace game {

void RegisterMatchTypes(engine::World& world) {
    LevelManager::Register(world);
    AISpawner::Register(world);
    EndGame::Register(world);
    EndPanel::Register(world);
    LobbyCountdown::Register(world);
    MonsterGrace::Register(world);
    LevelNotice::Register(world);
    RegisterMatchFollowers(world);
}

}  // namespace game
