// Installing the physics into a world and registering its component types.
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine {

// Gives a world at most one PhysicsWorld through this call: the registry is asked first, and only
// when it has none are the types registered, the physics created there and then added as a system.
// Other code reaches the same object through GetPhysics, which never creates it.
PhysicsWorld& InstallPhysics(World& world) {
    if (PhysicsWorld* existing = world.Registry().Get<PhysicsWorld>()) return *existing;
    RegisterPhysicsTypes(world.Types());
    PhysicsWorld& physics = world.Registry().Emplace<PhysicsWorld>(world);
    // The world gets a plain pointer to the object its registry holds.
    world.AddSystem(&physics);
    return physics;
}

PhysicsWorld* GetPhysics(World& world) {
    return world.Registry().Get<PhysicsWorld>();
}

void RegisterPhysicsTypes(TypeRegistry& types) {
    // BoxCollider stands for the whole set: once it is found, the other types are taken as
    // registered too, which makes repeated calls harmless.
    if (types.Find<BoxCollider>()) return;
    // The base carries center and isTrigger once, and the four shapes below name it as their base.
    types.Register<Collider>("Collider")
        .Field("center", &Collider::center_)
        .Field("isTrigger", &Collider::isTrigger_);
    types.Register<BoxCollider, Collider>("BoxCollider").Field("size", &BoxCollider::size_);
    types.Register<SphereCollider, Collider>("SphereCollider").Field("radius", &SphereCollider::radius_);
    types.Register<CapsuleCollider, Collider>("CapsuleCollider")
        .Field("radius", &CapsuleCollider::radius_)
        .Field("height", &CapsuleCollider::height_)
        .Field("direction", &CapsuleCollider::direction_);
    types.Register<MeshCollider, Collider>("MeshCollider");
    types.Register<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass_)
        .Field("isKinematic", &Rigidbody::isKinematic_)
        .Field("useGravity", &Rigidbody::useGravity_)
        .Field("detectCollisions", &Rigidbody::detectCollisions_)
        .Field("maxDepenetrationVelocity", &Rigidbody::maxDepenetrationVelocity_)
        .Field("freezeRotation", &Rigidbody::freezeRotation_)
        .Field("drag", &Rigidbody::drag_);
}

// A hit without a collider, such as one never filled in, gives null instead of a dereference.
Transform* RaycastHit::GetTransform() const {
    return collider ? &collider->GetTransform() : nullptr;
}
Rigidbody* RaycastHit::GetRigidbody() const {
    return collider ? collider->AttachedRigidbody() : nullptr;
}

}  // namespace engine
