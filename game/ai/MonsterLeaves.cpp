/*
 * Turns the tree's decisions into calls on the monster and the music manager, and reads back facts
 * the tree can branch on. The monster leaves share a pointer looked up on awake and fail without
 * it; otherwise they pass the request on and succeed at once, so success says the call was made,
 * not how it turned out. The speed leaf picks its object on start and measures it on update,
 * keeping the last position in between.
 */
#include "game/ai/MonsterLeaves.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ai/ImpostorAI.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/MusicManager.h"

namespace game {

using engine::bt::TaskStatus;

void MonsterAction::OnAwake() {
    monster_ = Owner().GetComponent<ImpostorAI>();
    if (!monster_) Logger().Warning("'" + Name() + "' runs on " + Owner().Name() + ", which is no monster");
}

TaskStatus ChasePlayer::OnUpdate() {
    if (!Monster()) return TaskStatus::Failure;
    Monster()->SetChaseTarget(targetObject_.Object(Vars()));
    return TaskStatus::Success;
}

TaskStatus FreezePlayer::OnUpdate() {
    if (!Monster()) return TaskStatus::Failure;
    Monster()->FreezeTarget(targetObject_.Object(Vars()));
    return TaskStatus::Success;
}

TaskStatus KillPlayer::OnUpdate() {
    if (!Monster()) return TaskStatus::Failure;
    Monster()->KillPlayer();
    return TaskStatus::Success;
}

TaskStatus SetMusicAction::OnUpdate() {
    // A world without a music manager still gives success, so a missing manager never breaks the
    // sequence around this leaf.
    if (auto* music = GetWorld().Provider<MusicManager>(MusicManager::kProviderName))
        music->MusicModeIndex(mode_);
    return TaskStatus::Success;
}

void GetTransformVelocity::Configure(engine::bt::TaskConfig& config) {
    config.Input("targetObject", targetObject_);
    config.Input("storeValue", storeValue_);
}

void GetTransformVelocity::OnStart() {
    // The owner stands in only when the input is neither bound nor set; a bound variable that is
    // empty stays null, and OnUpdate then fails.
    engine::GameObject* object = targetObject_.IsBound() || targetObject_.Object(Vars())
                                     ? targetObject_.Object(Vars())
                                     : &Owner();
    // The old position is kept while the object stays the same, so a restarted leaf measures the
    // way since its last update; a new object starts at speed 0.
    if (object != measured_.Get()) {
        measured_ = object;
        if (object) last_ = object->GetTransform().Position();
    }
}

TaskStatus GetTransformVelocity::OnUpdate() {
    engine::GameObject* object = measured_.Get();
    if (!object) {
        Logger().Warning("Transform is null");
        return TaskStatus::Failure;
    }
    const engine::Vector3 now = object->GetTransform().Position();
    const float dt = GetWorld().Time().DeltaTime();
    // Moving 0.5 units in a 0.1 second frame stores 5; a frame of no length stores 0 instead of
    // dividing by zero.
    storeValue_.Set(Vars(), dt > 0.f ? glm::length(now - last_) / dt : 0.f);
    last_ = now;
    return TaskStatus::Success;
}

TaskStatus OutsideDistance::OnUpdate() {
    TaskStatus s = WithinDistance::OnUpdate();
    if (s == TaskStatus::Success) return TaskStatus::Failure;
    if (s == TaskStatus::Failure) return TaskStatus::Success;
    return s;
}

TaskStatus IsTargetHidden::OnUpdate() {
    engine::GameObject* target = targetObject_.Object(Vars());
    if (!target) return TaskStatus::Failure;
    NetworkedPlayer* player = NetworkedPlayer::FromObject(GetWorld(), *target);
    // An object that belongs to no player counts as not hidden.
    return player && player->Hiden() ? TaskStatus::Success : TaskStatus::Failure;
}

}  // namespace game
