// The interact ability: objects with an IInteractable that is willing are detected, and the
// newest one is used when the ability starts.
#include "engine/locomotion/InteractAbility.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/locomotion/CharacterLocomotion.h"

namespace engine {

IInteractable* FindInteractable(GameObject& object) {
    for (Transform* t = &object.GetTransform(); t; t = t->Parent())
        for (const auto& c : t->GetGameObject().Components())
            if (auto* i = dynamic_cast<IInteractable*>(c.get()); i && !c->IsDestroying()) return i;
    return nullptr;
}

namespace {
GameObject& CharacterObject(const CharacterAbility& ability) {
    if (CharacterLocomotion* c = ability.Character()) return c->GetGameObject();
    return ability.GetTransform().Root().GetGameObject();
}
}  // namespace

bool InteractAbility::ValidateDetectedObject(GameObject& object) {
    // Objects are kept while they have an interactable; whether it is willing is asked again
    // whenever the ability looks for its target.
    return DetectObjectAbility::ValidateDetectedObject(object) && FindInteractable(object) != nullptr;
}

IInteractable* InteractAbility::CurrentTarget(GameObject** targetObject) {
    GameObject& character = CharacterObject(*this);
    const auto& list = DetectedObjects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        GameObject* obj = it->Get();
        if (!obj || obj->IsDestroying() || !obj->ActiveInHierarchy()) continue;
        IInteractable* target = FindInteractable(*obj);
        if (target && target->CanInteract(character)) {
            if (targetObject) *targetObject = obj;
            return target;
        }
    }
    if (targetObject) *targetObject = nullptr;
    return nullptr;
}

bool InteractAbility::CanStartAbility() {
    return CurrentTarget() != nullptr;
}

void InteractAbility::OnAbilityStart() {
    GameObject* object = nullptr;
    if (IInteractable* target = CurrentTarget(&object)) {
        target->Interact(CharacterObject(*this));
        onInteracted.Invoke(*object);
    }
}

// One use per start: the ability ends in the fixed step it started in.
void InteractAbility::FixedUpdateAbility() {
    StopAbilityNow();
}

}  // namespace engine
