#include "game/match/MatchRegistration.h"

#include "game/match/ImpostorSpawnPoints.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/match/MatchFollowers.h"

namespace game {

void RegisterMatchTypes(engine::World& world) {
    LevelManager::Register(world);
    ImpostorSpawnPoints::Register(world);
    LobbyCountdown::Register(world);
    RegisterMatchFollowers(world);
}

}  // namespace game
