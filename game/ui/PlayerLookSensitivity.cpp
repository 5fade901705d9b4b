/*
 * Keeps the local character's look rate equal to its own base rate times the settings menu's
 * multiplier. Start ties Apply to the menu's change event and the level's spawn event, and
 * OnDestroy unties both. Apply looks up the character again on each call and does nothing while
 * the menu, the character or its input handler is absent, so the events may come in any order.
 */
#include "game/ui/PlayerLookSensitivity.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "game/match/LevelManager.h"
#include "game/ui/SettingsMenu.h"

namespace game::ui {

void PlayerLookSensitivity::Register(engine::World& world) {
    world.Types()
        .Register<PlayerLookSensitivity>("PlayerLookSensitivity")
        .Method("Apply", &PlayerLookSensitivity::Apply);
}

void PlayerLookSensitivity::Start() {
    engine::World& world = GetWorld();
    if (SettingsMenu* menu = SettingsMenu::Instance(world)) {
        menu_ = engine::Ref<SettingsMenu>(menu);
        changed_ = menu->OnSettingsChanged.Add([this] { Apply(); });
    } else {
        world.Logger().Warning("No settings menu in this scene: the player looks at the template's rate");
    }
    if (LevelManager* level = LevelManager::Instance(world)) {
        level_ = engine::Ref<LevelManager>(level);
        spawned_ = level->OnPlayerSpawned.Add([this](engine::GameObject&) { Apply(); });
    }
    // The character may have spawned before this object was made.
    Apply();
}

void PlayerLookSensitivity::OnDestroy() {
    if (SettingsMenu* menu = menu_.Get()) menu->OnSettingsChanged.Remove(changed_);
    if (LevelManager* level = level_.Get()) level->OnPlayerSpawned.Remove(spawned_);
}

void PlayerLookSensitivity::Apply() {
    LevelManager* level = level_.Get();
    SettingsMenu* menu = menu_.Get();
    engine::GameObject* player = level ? level->Player() : nullptr;
    if (!player || !menu) return;
    auto* handler = player->GetComponentInChildren<engine::CharacterInputHandler>(true);
    if (!handler) return;
    // The base rate is read only when the handler changes, because SetLookSensitivity overwrites
    // it. Reading it on each call would compound the multiplier: a rate of 2 at 1.5 becomes 3, and
    // the next call would make it 4.5.
    if (handler != handler_.Get()) {
        // A new character (the first spawn, a ghost's body): its own rate is the base.
        handler_ = engine::Ref<engine::CharacterInputHandler>(handler);
        templateRate_ = handler->LookSensitivity();
    }
    handler->SetLookSensitivity(templateRate_ * menu->LookSensitivityMultiplier());
}

}  // namespace game::ui
