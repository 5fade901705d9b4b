// Registering the locomotion kit's types and installing it into a world.
#include "engine/locomotion/Locomotion.h"

#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace engine {

// Describes the locomotion components to a type registry by string name, with the fields and
// methods each one exposes, and sets up a world to use them. InstallLocomotion installs physics
// first and then runs the registration on the world's own registry. Base classes are registered
// before the classes that name them as their base. The fields are mostly private or protected
// members, reachable here because each class declares this function a friend.
void RegisterLocomotionTypes(TypeRegistry& types) {
    // CharacterLocomotion stands for the whole set: it is the first locomotion type registered
    // below, so finding it makes a repeat call do nothing. A type added to the kit belongs after
    // this check.
    if (types.Find<CharacterLocomotion>()) return;
    RegisterPhysicsTypes(types);
    // Only settings are listed; run-time state such as the input, velocities and active presets
    // stays out. The fields are bound as plain members, so access through them does not pass
    // through setters such as SetMotorThrottle.
    types.Register<CharacterLocomotion>("CharacterLocomotion")
        .Field("motorAcceleration", &CharacterLocomotion::motorAcceleration_)
        .Field("motorResponse", &CharacterLocomotion::motorResponse_)
        .Field("motorThrottle", &CharacterLocomotion::motorThrottle_)
        .Field("speedMultiplier", &CharacterLocomotion::speedMultiplier_)
        .Field("useGravity", &CharacterLocomotion::useGravity_)
        .Field("gravityScale", &CharacterLocomotion::gravityScale_)
        .Field("slopeLimit", &CharacterLocomotion::slopeLimit_)
        .Field("stepOffset", &CharacterLocomotion::stepOffset_)
        .Field("skinWidth", &CharacterLocomotion::skinWidth_)
        .Field("collisionMask", &CharacterLocomotion::collisionMask_)
        .Field("movementTypes", &CharacterLocomotion::movementTypes_)
        .Field("movementTypeIndex", &CharacterLocomotion::movementTypeIndex_)
        .Field("statePresets", &CharacterLocomotion::statePresets_)
        .Method("EnableState", &CharacterLocomotion::EnableState)
        .Method("DisableState", &CharacterLocomotion::DisableState)
        .Method("ZeroMovementInput", &CharacterLocomotion::ZeroMovementInput)
        .Method("StopAllAbilities", &CharacterLocomotion::StopAllAbilities);
    // Both methods take the delayed path, 0.02 s each by default; StopAbilityNow is not exposed by
    // name.
    types.Register<CharacterAbility>("CharacterAbility")
        .Field("startDelay", &CharacterAbility::startDelay_)
        .Field("stopDelay", &CharacterAbility::stopDelay_)
        .Field("inputKey", &CharacterAbility::inputKey_)
        .Method("StartAbility", &CharacterAbility::StartAbility)
        .Method("StopAbility", &CharacterAbility::StopAbility);
    // The second template argument names the base, so the delays and input key are not repeated
    // here.
    types.Register<DetectObjectAbility, CharacterAbility>("DetectObjectAbility")
        .Field("detectionLayers", &DetectObjectAbility::detectionLayers_)
        .Field("detectTag", &DetectObjectAbility::detectTag_)
        .Field("detectionRadius", &DetectObjectAbility::detectionRadius_);
    types.Register<InteractAbility, DetectObjectAbility>("InteractAbility");
    // The input source, character and camera references are left out, being found or set at run
    // time; a null source falls back to the world's IInputSource.
    types.Register<CharacterInputHandler>("CharacterInputHandler")
        .Field("lookSensitivity", &CharacterInputHandler::lookSensitivity_)
        .Field("abilityKeys", &CharacterInputHandler::abilityKeys_);
    // The view index is not a field, so a new controller starts at index 0: the first entry of
    // viewTypes is the starting view, third person with the constructor's list. Changing it by
    // method also tells the listeners and snaps the camera.
    types.Register<CameraController>("CameraController")
        .Field("target", &CameraController::target_)
        .Field("anchorName", &CameraController::anchorName_)
        .Field("anchorHeight", &CameraController::anchorHeight_)
        .Field("distance", &CameraController::distance_)
        .Field("pitch", &CameraController::pitch_)
        .Field("minPitch", &CameraController::minPitch_)
        .Field("maxPitch", &CameraController::maxPitch_)
        .Field("thirdPersonMinPitch", &CameraController::thirdPersonMinPitch_)
        .Field("thirdPersonMaxPitch", &CameraController::thirdPersonMaxPitch_)
        .Field("minDistance", &CameraController::minDistance_)
        .Field("liftHeight", &CameraController::liftHeight_)
        .Field("followSharpness", &CameraController::followSharpness_)
        .Field("collisionMask", &CameraController::collisionMask_)
        .Field("viewTypes", &CameraController::viewTypes_)
        .Method("SetFirstPerson", &CameraController::SetFirstPerson)
        .Method("SetViewType", &CameraController::SetViewType);
}

void InstallLocomotion(World& world) {
    // The camera's FreeDistance returns the full distance when the world has no physics, so walls
    // would then no longer pull the camera in.
    InstallPhysics(world);
    RegisterLocomotionTypes(world.Types());
}

}  // namespace engine
