// Interaction: the IInteractable interface that objects near a character implement (task
// stations), and the ability that finds such an object and uses it.
#pragma once

#include <string>

#include "engine/locomotion/CharacterAbility.h"

namespace engine {

class GameObject;

// Implemented by components of interactable objects. `character` is the root object of the
// character that asks.
class IInteractable {
public:
    virtual ~IInteractable() = default;
    virtual bool CanInteract(GameObject& character) = 0;
    virtual void Interact(GameObject& character) = 0;
    virtual std::string Instructions(GameObject& character) { return {}; }
};

// The first IInteractable component on the object or its parents; null when none.
IInteractable* FindInteractable(GameObject& object);

// Detects objects with an IInteractable that answers CanInteract(character) and, when started,
// calls Interact(character) on the newest one still willing, then stops by itself.
class InteractAbility : public DetectObjectAbility {
public:
    bool ValidateDetectedObject(GameObject& object) override;
    bool CanStartAbility() override;
    // The newest detected object whose interactable still answers CanInteract.
    IInteractable* CurrentTarget(GameObject** targetObject = nullptr);

    Callback<GameObject&> onInteracted;

protected:
    void OnAbilityStart() override;
    void FixedUpdateAbility() override;
};

}  // namespace engine
