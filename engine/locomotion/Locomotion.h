// The entry points of the locomotion kit: registering its component types with a world's type
// registry ("CharacterLocomotion", "CharacterInputHandler", "CameraController",
// "CharacterAbility", "DetectObjectAbility", "InteractAbility") and installing it (physics too).
#pragma once

#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterAbility.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/locomotion/InputSource.h"
#include "engine/locomotion/InteractAbility.h"

namespace engine {

class World;

void RegisterLocomotionTypes(TypeRegistry& types);
// Installs the world's physics and registers the physics and locomotion types. Idempotent.
void InstallLocomotion(World& world);

}  // namespace engine
