/*
 * Fills one world with the game's AI types: first the behaviour-tree component and the game's own
 * components and scripts, then the tree leaves. Each leaf enters the world's task library under a
 * string equal to its class name.
 */
#include "game/ai/AiRegistration.h"

#include "game/ai/BehaviorLibrary.h"

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TaskLibrary.h"
#include "engine/core/World.h"
#include "game/ai/CustomPatrol.h"
#include "game/ai/ImpostorAI.h"
#include "game/ai/MonsterLeaves.h"
#include "game/ai/Scenery.h"

namespace game {

void RegisterAiTypes(engine::World& world) {
    engine::bt::BehaviorTree::Register(world.Types());
    ImpostorAI::Register(world);
    // Registers the AiController type too, besides the factory that puts one on each bot.
    RegisterBotBrains(world);
    BigAlienMove::Register(world);
    CullMonster::Register(world);
    engine::bt::TaskLibrary& tasks = engine::bt::TaskLibrary::Of(world);
    tasks.Add<ChasePlayer>("ChasePlayer");
    tasks.Add<FreezePlayer>("FreezePlayer");
    tasks.Add<KillPlayer>("KillPlayer");
    tasks.Add<SetMusicAction>("SetMusicAction");
    tasks.Add<GetTransformVelocity>("GetTransformVelocity");
    tasks.Add<OutsideDistance>("OutsideDistance");
    tasks.Add<IsTargetHidden>("IsTargetHidden");
    tasks.Add<CustomPatrol>("CustomPatrol");
    tasks.Add<PatrolAwayFromTarget>("PatrolAwayFromTarget");
    tasks.Add<PatrolNearTarget>("PatrolNearTarget");
}

}  // namespace game
