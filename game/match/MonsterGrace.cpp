/*
 * Keeps monsters idle by disabling their behaviour trees for a countdown. Hold finds the trees,
 * remembers them and sets the time. Update counts down by frame time and calls Release, which
 * enables the surviving trees again unless the match is already over.
 */
#include "game/match/MonsterGrace.h"

#include <cmath>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "game/match/LevelManager.h"

namespace game {

void MonsterGrace::Register(engine::World& world) { world.Types().Register<MonsterGrace>("MonsterGrace"); }

MonsterGrace* MonsterGrace::Hold(engine::GameObject& owner, const std::vector<engine::GameObject*>& monsters,
                                 float seconds) {
    // The negated test also turns away NaN, which a plain seconds <= 0 would let through.
    if (!(seconds > 0.f) || monsters.empty()) return nullptr;
    auto* grace = owner.AddComponent<MonsterGrace>();
    for (engine::GameObject* monster : monsters) {
        if (!monster) continue;
        std::vector<engine::bt::BehaviorTree*> trees;
        monster->GetComponentsInChildren<engine::bt::BehaviorTree>(trees, true);
        for (engine::bt::BehaviorTree* tree : trees) {
            tree->SetEnabled(false);
            grace->trees_.emplace_back(tree);
        }
    }
    grace->left_ = seconds;
    grace->holding_ = true;
    // Rounded up for the log: 7.2 seconds reads as 8.
    owner.GetWorld().Logger().Info("The monsters hunt in " + std::to_string(static_cast<int>(std::ceil(seconds))) +
                                   " s");
    return grace;
}

void MonsterGrace::Update() {
    if (!holding_) return;
    left_ -= GetWorld().Time().DeltaTime();
    if (left_ <= 0.f) Release();
}

void MonsterGrace::Release() {
    holding_ = false;
    left_ = 0.f;
    // A level decided meanwhile has stopped its monsters for good.
    if (LevelManager* level = LevelManager::Instance(GetWorld()); level && level->GameOver()) {
        // Forgetting the trees without enabling them leaves the held monsters still.
        trees_.clear();
        return;
    }
    // A monster may have been destroyed during the hold, so each reference is checked first.
    for (engine::Ref<engine::bt::BehaviorTree>& tree : trees_)
        if (engine::bt::BehaviorTree* t = tree.Get()) t->SetEnabled(true);
    trees_.clear();
    GetWorld().Logger().Info("The monsters hunt");
}

}  // namespace game
