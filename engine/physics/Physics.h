// The entry points of engine_physics: installing one physics world into an engine::World (its
// registry owns it and it takes the fixed-step turn) and registering the collider and body types
// that scenes name ("BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
// "Rigidbody").
#pragma once

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Creates the world's physics once (later calls return the same one) and registers the types.
PhysicsWorld& InstallPhysics(World& world);
// The world's physics, or null when none was installed.
PhysicsWorld* GetPhysics(World& world);
// Registers the physics component types with their scene field names:
// BoxCollider {center, size, isTrigger}, SphereCollider {center, radius, isTrigger},
// CapsuleCollider {center, radius, height, direction, isTrigger}, MeshCollider {isTrigger},
// Rigidbody {mass, isKinematic, useGravity, detectCollisions, maxDepenetrationVelocity,
// freezeRotation, drag}.
void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace engine
