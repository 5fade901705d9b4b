// Reading the controls into the character each frame.
#include "engine/locomotion/CharacterInputHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/locomotion/InputSource.h"

namespace engine {

// Passes the player's controls on once per frame: movement and yaw to the character, pitch to the
// camera, and key presses to the abilities as a toggle. The character is resolved once in Awake,
// upwards first and then among the children. The camera is looked up on demand and cached, so
// Update stays cheap while no controller exists.
IInputSource* CharacterInputHandler::InputSource() const {
    return source_ ? source_ : GetWorld().Registry().Get<IInputSource>();
}

void CharacterInputHandler::SetCamera(CameraController* camera) {
    camera_.Reset(camera);
    hadCamera_ = camera != nullptr;
}

CameraController* CharacterInputHandler::Camera() {
    if (CameraController* camera = camera_.Get()) return camera;
    const unsigned epoch = CameraControllerEpochOf(GetWorld());
    if (epoch == cameraEpoch_ && !hadCamera_) return nullptr;  // nothing new since the last miss
    // Recorded before the search, so a miss is remembered as well.
    cameraEpoch_ = epoch;
    camera_.Reset(GetWorld().FindObjectOfType<CameraController>());
    hadCamera_ = camera_.Get() != nullptr;
    return camera_.Get();
}

CharacterLocomotion* CharacterInputHandler::Character() const {
    return character_.Get();
}

void CharacterInputHandler::Awake() {
    character_.Reset(GetComponentInParent<CharacterLocomotion>());
    if (!character_) character_.Reset(GetComponentInChildren<CharacterLocomotion>(true));
}

void CharacterInputHandler::Update() {
    CharacterLocomotion* character = character_.Get();
    IInputSource* source = InputSource();
    if (!character || !source) return;
    const Vector2 look = source->LookDelta() * lookSensitivity_;
    character->Move(source->MoveVector(), look.x);
    // A camera following someone else is left alone. Positive pitch looks down, hence the minus
    // sign for an upward look.
    if (CameraController* camera = Camera();
        camera && camera->FollowTarget() == &character->GetTransform())
        camera->AddPitch(-look.y);
    if (!abilityKeys_) return;
    for (CharacterAbility* ability : character->Abilities()) {
        if (ability->InputKey().empty() || !ability->IsActiveAndEnabled()) continue;
        if (!source->GetKeyDown(ability->InputKey())) continue;
        // A key press during a pending stop goes to StartAbility, which cancels that stop.
        if (ability->IsActive() && !ability->IsStopping())
            ability->StopAbility();
        else
            ability->StartAbility();
    }
}

void CharacterInputHandler::OnDisable() {
    // The character keeps its last input between frames and would otherwise walk on.
    if (CharacterLocomotion* character = character_.Get()) character->ZeroMovementInput();
}

}  // namespace engine
