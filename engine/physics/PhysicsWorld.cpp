// The per-world physics: keeping Bullet's objects in step with the colliders and bodies of the
// scene, and the fixed step itself.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

// Bullet pairs two objects only when each one's mask accepts the other's group. A static collider
// and a body accept each other and collide. Attached colliders and triggers accept queries alone:
// a body collides through its compound shape, so its colliders' own objects must not produce
// contacts as well.
void SetFilter(ColliderProxy& p, int& group, int& mask) {
    const Collider& c = *p.collider;
    if (p.body || c.IsTrigger()) {
        group = kGroupAttached;
        mask = kGroupQuery;
    } else {
        group = kGroupStatic;
        mask = kGroupBody | kGroupQuery;
    }
}

// Scale is dropped because a Bullet transform holds only rotation and translation.
btTransform ObjectPose(const Matrix4& m) {
    Vector3 position, scale;
    Quaternion rotation;
    Decompose(m, position, rotation, scale);
    return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(&world), impl_(std::make_unique<Impl>()) {
    impl_->dynamics.setGravity(ToBt(gravity_));
    // Only moving objects need their boxes refreshed each step; static colliders that code moves
    // are refreshed by the transform sync.
    impl_->dynamics.setForceUpdateAllAabbs(false);
    impl_->stack.reserve(256);
    impl_->candidates.reserve(256);
}

// Bodies go before proxies because their compounds hold raw pointers to the shapes the proxies
// own. Each object leaves the dynamics world before it is deleted, and components that live on
// lose their record pointers.
PhysicsWorld::~PhysicsWorld() {
    world_->RemoveSystem(this);  // the registry may be cleared while the world lives on
    auto& im = *impl_;
    for (BodyRecord* b : im.bodies) {
        if (b->inWorld) im.dynamics.removeRigidBody(b->body.get());
        if (b->rigidbody) {
            b->rigidbody->record_ = nullptr;
            b->rigidbody->physics_ = nullptr;
        }
        delete b;
    }
    for (ColliderProxy* p : im.proxies) {
        if (p->inWorld) im.dynamics.removeCollisionObject(&p->object);
        if (p->collider) {
            p->collider->proxy_ = nullptr;
            p->collider->physics_ = nullptr;
        }
        delete p;
    }
    im.proxies.clear();
    im.bodies.clear();
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    gravity_ = gravity;
    // Bullet passes new world gravity only to active bodies and knows nothing of UseGravity, so
    // the loop sets each body's gravity itself and wakes sleepers that would otherwise hang in
    // place.
    impl_->dynamics.setGravity(ToBt(gravity));
    for (BodyRecord* b : impl_->bodies)
        if (b->body && b->rigidbody) {
            b->body->setGravity(b->rigidbody->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
            b->body->activate(true);
        }
}

int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(impl_->proxies.size());
}

Transform& PhysicsWorld::RootOf(const Collider& collider) {
    return collider.GetTransform().Root();
}

// ---- bodies ---------------------------------------------------------------------------------

namespace {

// Makes a new Bullet body from the rigidbody's settings and its attached colliders. The old body
// must leave the world first, since the compound and motion state it points to are replaced on the
// way.
void RebuildBody(PhysicsWorld::Impl& im, BodyRecord& rec) {
    Rigidbody& rb = *rec.rigidbody;
    if (rec.inWorld) {
        im.dynamics.removeRigidBody(rec.body.get());
        rec.inWorld = false;
    }
    const Matrix4 m = rb.GetTransform().LocalToWorldMatrix();
    const btTransform pose = ObjectPose(m);
    rec.lastMatrix = m;
    const btTransform inverse = pose.inverse();

    // Read before the old body is replaced and handed to the new one below, so a rebuild in
    // mid-flight does not leave a dynamic body at rest.
    const Vector3 velocity = rb.Velocity();
    const Vector3 angular = rb.AngularVelocity();

    // False leaves out Bullet's bounding-box tree over the children.
    rec.compound = std::make_unique<btCompoundShape>(false);
    for (ColliderProxy* p : rec.colliders) {
        const Collider& c = *p->collider;
        if (c.IsTrigger() || !p->shape) continue;
        if (c.Shape() == ColliderShape::Mesh && !rb.IsKinematic())
            continue;  // Bullet needs convex for dynamics
        // Child poses are relative to the body. With no rotation, a body at (10, 0, 0) and a shape
        // at (12, 1, 0) give a child at (2, 1, 0).
        rec.compound->addChildShape(inverse * p->shapePose, p->shape.get());
    }

    // Bullet reads mass 0 as immovable, so a rigidbody without positive mass takes the kinematic
    // path too.
    const bool dynamic = !rb.IsKinematic() && rb.Mass() > 0.f;
    const float mass = dynamic ? rb.Mass() : 0.f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) {
        // An empty compound has no extent to take an inertia from. The fallback is that of a solid
        // sphere of radius 1, two fifths of the mass: mass 5 gives 2 on each axis.
        if (rec.compound->getNumChildShapes() > 0)
            rec.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(mass, mass, mass) * 0.4f;
    }
    rec.motion = std::make_unique<btDefaultMotionState>(pose);
    btRigidBody::btRigidBodyConstructionInfo info(mass, rec.motion.get(), rec.compound.get(), inertia);
    info.m_linearDamping = std::clamp(rb.Drag() * 0.02f, 0.f, 1.f);
    info.m_angularDamping = std::clamp(rb.AngularDrag() * 0.02f, 0.f, 1.f);
    rec.body = std::make_unique<btRigidBody>(info);
    // The tag and pointer lead from a bare Bullet object back to its record; colliders carry a
    // different tag.
    rec.body->setUserIndex(kTagBody);
    rec.body->setUserPointer(&rec);
    if (!dynamic) {
        // Bullet takes a kinematic body's pose from its motion state at each step, but only while
        // the body is awake, hence no deactivation.
        rec.body->setCollisionFlags(rec.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rec.body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        rec.body->setLinearVelocity(ToBt(velocity));
        rec.body->setAngularVelocity(ToBt(angular));
        if (rb.FreezeRotation()) rec.body->setAngularFactor(0.f);
    }
    // A mask of 0 accepts no group, so the body still moves but touches nothing.
    const int mask = rb.DetectCollisions() ? (kGroupStatic | kGroupBody) : 0;
    im.dynamics.addRigidBody(rec.body.get(), kGroupBody, mask);
    // Has to follow addRigidBody, which gives a dynamic body the world's gravity and would undo
    // the UseGravity choice.
    rec.body->setGravity(rb.UseGravity() ? im.dynamics.getGravity() : btVector3(0, 0, 0));
    rec.body->activate(true);
    rec.inWorld = true;
    rec.compoundDirty = false;
}

// Group and mask are fixed when an object is added, so a change of filter means taking it out and
// adding it again. This also discards its old overlap pairs.
void PlaceProxy(PhysicsWorld::Impl& im, ColliderProxy& p) {
    if (p.inWorld) im.dynamics.removeCollisionObject(&p.object);
    int group, mask;
    SetFilter(p, group, mask);
    im.dynamics.addCollisionObject(&p.object, group, mask);
    p.inWorld = true;
}

// Points the proxy at the rigidbody it belongs to now (or none) and fixes the body lists.
void Attach(PhysicsWorld::Impl& im, ColliderProxy& p, std::vector<BodyRecord*>& touched) {
    Rigidbody* rb = p.collider->AttachedRigidbody();
    // A rigidbody without a record is not registered here, and the collider then counts as static.
    BodyRecord* want = rb ? rb->Record() : nullptr;
    if (want == p.body) return;
    if (p.body) {
        // Bodies that gain or lose a collider are only noted in `touched`; callers rebuild them
        // once the lists are settled.
        std::erase(p.body->colliders, &p);
        touched.push_back(p.body);
    }
    p.body = want;
    if (want) {
        auto& list = want->colliders;
        // Keeps the list sorted by registration order, whatever order colliders attach in: 7
        // joining 2, 5, 9 lands between 5 and 9. The compound's children follow this order.
        list.insert(std::upper_bound(list.begin(), list.end(), &p,
                                     [](const ColliderProxy* a, const ColliderProxy* b) {
                                         return a->collider->Order() < b->collider->Order();
                                     }),
                    &p);
        touched.push_back(want);
    }
    PlaceProxy(im, p);
}

// Moves the proxy to its object's transform when that changed.
void SyncProxy(PhysicsWorld::Impl& im, ColliderProxy& p) {
    const Transform& t = p.collider->GetTransform();
    // The move counter is a cheap first test that avoids computing the world matrix.
    if (p.hasPose && t.MoveCount() == p.seenMoves) return;
    const Matrix4 m = t.LocalToWorldMatrix();
    // Stored before the matrix comparison, so a move that ends in the same pose is not compared
    // again on the next sync.
    p.seenMoves = t.MoveCount();
    if (p.hasPose && m == p.lastMatrix) return;
    const bool rebuilt = UpdatePose(p, m);
    if (!p.inWorld) return;
    // A rebuilt shape must not meet the contact algorithms made for the old one.
    if (rebuilt)
        im.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(p.object.getBroadphaseHandle(),
                                                                     &im.dispatcher);
    // Automatic box refresh is off for resting objects, so the broadphase would keep the old box
    // without this call.
    im.dynamics.updateSingleAabb(&p.object);
    // The body's compound still points to the replaced shape.
    if (rebuilt && p.body) RebuildBody(im, *p.body);
}

}  // namespace

void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.record_) return;
    auto& im = *impl_;
    auto* rec = new BodyRecord();
    rec->rigidbody = &body;
    rec->index = im.bodies.size();
    im.bodies.push_back(rec);
    // Set before the loop below, because Attach finds the new owner through the rigidbody's
    // record.
    body.record_ = rec;
    body.physics_ = this;
    std::vector<BodyRecord*> touched;
    // Only colliders on the body's object or below it can belong to it.
    for (ColliderProxy* p : im.proxies)
        if (p->collider->GetTransform().IsChildOf(body.GetTransform())) Attach(im, *p, touched);
    // Runs even without colliders, since the fixed step expects each record to have a Bullet body.
    // The loop after it covers bodies further up the hierarchy that lost colliders to this one.
    RebuildBody(im, *rec);
    for (BodyRecord* t : touched)
        if (t != rec) RebuildBody(im, *t);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    BodyRecord* rec = body.record_;
    if (!rec) return;
    auto& im = *impl_;
    if (rec->inWorld) im.dynamics.removeRigidBody(rec->body.get());
    rec->inWorld = false;
    // The velocities live in the Bullet body, which is about to be deleted, so they are saved on
    // the rigidbody.
    body.pendingVelocity_ = rec->body ? FromBt(rec->body->getLinearVelocity()) : Vector3{0.f};
    body.pendingAngularVelocity_ = rec->body ? FromBt(rec->body->getAngularVelocity()) : Vector3{0.f};
    // Constant-time removal: the last record fills the gap. Removing index 1 of four moves record
    // 3 into slot 1 and sets its index to 1. Record order is therefore not stable.
    im.bodies[rec->index] = im.bodies.back();
    im.bodies[rec->index]->index = rec->index;
    im.bodies.pop_back();
    // Cleared before the Attach pass below, so a collider that still finds this rigidbody gets no
    // record from it.
    body.record_ = nullptr;
    body.physics_ = nullptr;
    // Copied because the original list dies with the record while its colliders still need new
    // owners.
    std::vector<ColliderProxy*> members = rec->colliders;
    std::vector<BodyRecord*> touched;
    for (ColliderProxy* p : members) {
        // Each collider first becomes a static one, so none points to the deleted record and
        // Attach compares against null.
        p->body = nullptr;
        PlaceProxy(im, *p);
    }
    rec->colliders.clear();
    delete rec;
    // A collider may now belong to a body further up the hierarchy.
    for (ColliderProxy* p : members)
        Attach(im, *p, touched);
    for (BodyRecord* t : touched)
        RebuildBody(im, *t);
}

// Any changed setting goes through a full rebuild; a rigidbody that is not registered is ignored,
// as its settings are read when it is added.
void PhysicsWorld::BodyChanged(Rigidbody& body) {
    if (body.record_) RebuildBody(*impl_, *body.record_);
}

// ---- colliders ------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.proxy_) return;
    auto& im = *impl_;
    auto* p = new ColliderProxy();
    p->collider = &collider;
    p->ref.Reset(&collider);
    p->object.setUserIndex(kTagCollider);
    p->object.setUserPointer(p);
    p->index = im.proxies.size();
    im.proxies.push_back(p);
    collider.proxy_ = p;
    collider.physics_ = this;
    // The Bullet object needs its shape and pose before it is placed, since the broadphase box is
    // computed from them.
    UpdatePose(*p, collider.GetTransform().LocalToWorldMatrix());
    std::vector<BodyRecord*> touched;
    Rigidbody* rb = collider.AttachedRigidbody();
    p->body = nullptr;
    // Attach places the proxy only when its owner changes, so a collider without a registered body
    // has to be placed directly.
    if (rb && rb->Record()) {
        Attach(im, *p, touched);
    } else {
        PlaceProxy(im, *p);
    }
    for (BodyRecord* t : touched)
        RebuildBody(im, *t);
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    ColliderProxy* p = collider.proxy_;
    if (!p) return;
    auto& im = *impl_;
    BuildShape(*p, p->scale);
    UpdatePose(*p, collider.GetTransform().LocalToWorldMatrix());
    // Adding the object again drops the pairs and contact algorithms made for the old shape. An
    // owning body is then rebuilt, because its compound refers to that shape too.
    PlaceProxy(im, *p);
    if (p->body) RebuildBody(im, *p->body);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    ColliderProxy* p = collider.proxy_;
    if (!p) return;
    auto& im = *impl_;
    if (p->inWorld) im.dynamics.removeCollisionObject(&p->object);
    p->inWorld = false;
    BodyRecord* body = p->body;
    if (body) std::erase(body->colliders, p);
    // The last proxy fills the gap and takes over the index, as with bodies.
    im.proxies[p->index] = im.proxies.back();
    im.proxies[p->index]->index = p->index;
    im.proxies.pop_back();
    collider.proxy_ = nullptr;
    collider.physics_ = nullptr;
    // Comes before the delete: until the rebuild, the body's compound still points to the shape
    // this proxy owns.
    if (body) RebuildBody(im, *body);
    delete p;
    // Out of the world first: the exit handlers may do anything, disabling this collider again
    // included. Both sides still exist while they run.
    EndContactsOf(collider);
}

// ---- the fixed step -------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
    auto& im = *impl_;
    // Bodies go before colliders, because applying a move target also moves the colliders below
    // that object, and the second loop then picks up their new poses.
    for (BodyRecord* b : im.bodies) {
        Rigidbody& rb = *b->rigidbody;
        // A pending move is written to the transform first and then reaches Bullet through the
        // same change check as any other move. It is used once.
        if (b->hasMoveTarget) {
            rb.GetTransform().SetPositionAndRotation(b->moveTargetPosition, b->moveTargetRotation);
            b->hasMoveTarget = false;
        }
        const Matrix4 m = rb.GetTransform().LocalToWorldMatrix();
        if (m == b->lastMatrix) continue;
        b->lastMatrix = m;
        const btTransform pose = ObjectPose(m);
        if (b->body->isKinematicObject()) {
            // Only the motion state is written; Bullet reads it in the next step and derives the
            // body's velocity from the distance covered.
            b->motion->setWorldTransform(pose);
        } else {
            // Moved by code: teleport the simulated body.
            b->body->setWorldTransform(pose);
            // Bullet keeps a separate pose for interpolation, which would otherwise still hold the
            // place the body left.
            b->body->setInterpolationWorldTransform(pose);
            b->motion->setWorldTransform(pose);
            b->body->activate(true);
        }
    }
    for (ColliderProxy* p : im.proxies)
        SyncProxy(im, *p);
}

void PhysicsWorld::SyncCollider(Collider& collider) {
    if (ColliderProxy* p = collider.proxy_) SyncProxy(*impl_, *p);
}

// The order matters: transforms flow into Bullet, gathered forces are applied, the world steps,
// the results return to the transforms, and contacts are updated last, from the final poses.
void PhysicsWorld::FixedStep(World&, float dt) {
    auto& im = *impl_;
    SyncTransforms();
    bool anyDynamic = false;
    for (BodyRecord* b : im.bodies) {
        if (b->body->isKinematicObject()) continue;
        anyDynamic = true;
        // Remembered so that the solver's push can be told apart from ordinary motion after the
        // step.
        b->stepStart = b->body->getWorldTransform().getOrigin();
        if (!b->pendingForce.isZero() || !b->pendingTorque.isZero()) {
            b->body->applyCentralForce(b->pendingForce);
            b->body->applyTorque(b->pendingTorque);
            b->body->activate(true);
            // Cleared once applied, so a force acts for one step unless it is added again.
            b->pendingForce.setZero();
            b->pendingTorque.setZero();
        }
    }
    // Zero substeps selects Bullet's variable mode: exactly one step of length dt, with no
    // leftover time carried over. Without bodies there is nothing to simulate.
    if (!im.bodies.empty()) im.dynamics.stepSimulation(dt, 0, dt);
    if (anyDynamic) {
        for (BodyRecord* b : im.bodies) {
            if (b->body->isKinematicObject()) continue;
            Rigidbody& rb = *b->rigidbody;
            btTransform pose = b->body->getWorldTransform();
            // The solver pushes bodies out of overlaps; limit how fast.
            const float limit = rb.MaxDepenetrationVelocity();
            // Limits of 1e30 and above count as unlimited.
            if (limit < 1e30f) {
                // Whatever the velocity does not explain is the push. From x = 0 at 5 m/s with dt
                // 0.02, 0.1 is expected; ending at 0.3 means a push of 0.2. A limit of 3 allows
                // 0.06, so the body is set to 0.16.
                btVector3 expected = b->stepStart + b->body->getLinearVelocity() * dt;
                btVector3 push = pose.getOrigin() - expected;
                const float most = limit * dt;
                if (push.length2() > most * most) {
                    pose.setOrigin(expected + push.normalized() * most);
                    b->body->setWorldTransform(pose);
                    b->body->setInterpolationWorldTransform(pose);
                }
            }
            rb.GetTransform().SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            // Read back from the transform so that the next sync does not take the simulated move
            // for one made by code and teleport the body.
            b->lastMatrix = rb.GetTransform().LocalToWorldMatrix();
            // The colliders' own objects follow the body now, so that queries and the contact
            // update below see them where the step left them.
            for (ColliderProxy* p : b->colliders) {
                const Matrix4 m = p->collider->GetTransform().LocalToWorldMatrix();
                if (m == p->lastMatrix) continue;
                UpdatePose(*p, m);
                if (p->inWorld) im.dynamics.updateSingleAabb(&p->object);
            }
        }
    }
    UpdateContacts();
}

}  // namespace engine
