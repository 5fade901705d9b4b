// Trigger and collision contacts: found after each fixed step, compared with the last step's,
// and turned into enter/exit calls on the components of both objects in a fixed order.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/GeometryTests.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;
using Pair = PhysicsWorld::Impl::Pair;

namespace {

// Keeps sorted lists of the collider pairs in contact and turns the change between two steps into
// calls on components. UpdateContacts builds new lists, from overlap tests for triggers and from
// Bullet's manifolds for collisions, takes the differences, swaps the lists in and then raises
// trigger exits, trigger enters, collision exits and collision enters in that order. EndContactsOf
// can run inside those handlers: it removes one collider's pairs from the current lists, and the
// enter loops check these lists before each call.
bool ProxyHasBody(const ColliderProxy& p) {
    if (p.collider->IsMovingBody()) return true;
    // A body whose rigidbody has collision detection off does not count, unless the collider
    // itself is a moving body.
    return p.body && p.body->rigidbody->DetectCollisions();
}

// Tries a as the round shape, then b, because overlap is symmetric and the tests for spheres and
// capsules are direct. Only when neither is round does Bullet compare the two objects.
bool Overlapping(PhysicsWorld::Impl& im, ColliderProxy& a, ColliderProxy& b) {
    auto test = [&](ColliderProxy& round, ColliderProxy& other, bool& answered) {
        answered = true;
        if (round.collider->Shape() == ColliderShape::Sphere)
            return SphereOverlaps(other, FromBt(round.shapePose.getOrigin()), round.radius);
        if (round.collider->Shape() == ColliderShape::Capsule)
            return CapsuleOverlaps(im, other, round.segmentA, round.segmentB, round.radius);
        // Tells "not a round shape" apart from "no overlap", which both return false.
        answered = false;
        return false;
    };
    bool answered = false;
    bool result = test(a, b, answered);
    if (answered) return result;
    result = test(b, a, answered);
    if (answered) return result;
    struct Any : btCollisionWorld::ContactResultCallback {
        bool found = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // Bullet can also report points that are close but still apart; those have a positive
            // distance and do not count.
            if (cp.getDistance() <= 0.f) found = true;
            return 0;
        }
    } any;
    im.dynamics.contactPairTest(&a.object, &b.object, any);
    return any.found;
}

// Puts the lower collider order first, so two colliders give the same pair whichever is passed
// first: orders 7 and 3 become a = 3, b = 7. The sorted lists and their comparisons rely on this.
Pair MakePair(Collider& x, Collider& y) {
    Pair p;
    Collider* a = &x;
    Collider* b = &y;
    if (b->Order() < a->Order()) std::swap(a, b);
    p.a = a->Order();
    p.b = b->Order();
    p.first.Reset(a);
    p.second.Reset(b);
    return p;
}

// The collider that stands for a Bullet object in a collision: the collider itself, or a body's
// first solid collider.
Collider* ColliderOf(const btCollisionObject* obj) {
    if (!obj) return nullptr;
    if (obj->getUserIndex() == kTagCollider)
        return static_cast<ColliderProxy*>(obj->getUserPointer())->collider;
    if (obj->getUserIndex() == kTagBody) {
        auto* rec = static_cast<BodyRecord*>(obj->getUserPointer());
        // Whichever part of the body was touched, the first solid collider is named. A body with
        // only triggers gives null, and UpdateContacts then drops the manifold.
        for (ColliderProxy* p : rec->colliders)
            if (!p->collider->IsTrigger()) return p->collider;
    }
    return nullptr;
}

template <class Fn>
void ForEachComponent(GameObject& obj, Fn&& fn) {
    const auto& list = obj.Components();
    // The count is fixed before the first call, so components added by a handler are not called
    // this time. The second test in the loop covers a list that a handler has shortened.
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c && !c->IsDestroying()) fn(*c);
    }
}

// Describes the contact from one side. The pair stores impulse and normals as the first collider
// sees them, so the second side gets both negated, and the normal points towards the receiver in
// either case.
Collision MakeCollision(const Pair& pair, bool forFirst) {
    Collision col;
    Collider* self = forFirst ? pair.first.Get() : pair.second.Get();
    Collider* other = forFirst ? pair.second.Get() : pair.first.Get();
    col.collider = other;
    col.thisCollider = self;
    col.gameObject = other ? &other->GetGameObject() : nullptr;
    col.rigidbody = other ? other->AttachedRigidbody() : nullptr;
    Rigidbody* selfBody = self ? self->AttachedRigidbody() : nullptr;
    // The other body's velocity minus the receiver's own, a missing body counting as at rest: 2
    // against 5 along one axis gives -3.
    col.relativeVelocity = (col.rigidbody ? col.rigidbody->Velocity() : Vector3{0.f}) -
                           (selfBody ? selfBody->Velocity() : Vector3{0.f});
    col.impulse = forFirst ? pair.impulse : -pair.impulse;
    col.contactCount = pair.pointCount;
    for (int i = 0; i < pair.pointCount; ++i) {
        col.contacts[i] = pair.points[i];
        col.contacts[i].thisCollider = self;
        col.contacts[i].otherCollider = other;
        if (!forFirst) col.contacts[i].normal = -col.contacts[i].normal;
    }
    return col;
}

void RaiseCollision(const Pair& pair, bool enter) {
    Collider* a = pair.first.Get();
    Collider* b = pair.second.Get();
    if (!a || !b) return;
    const Collision forA = MakeCollision(pair, true);
    ForEachComponent(a->GetGameObject(),
                     [&](Component& c) { enter ? c.OnCollisionEnter(forA) : c.OnCollisionExit(forA); });
    // Handlers of the first side may have destroyed the second collider, so its reference is read
    // again before its object is used.
    if (!pair.second) return;
    // Built only now, so its velocities include changes made by the first side's handlers.
    const Collision forB = MakeCollision(pair, false);
    ForEachComponent(b->GetGameObject(),
                     [&](Component& c) { enter ? c.OnCollisionEnter(forB) : c.OnCollisionExit(forB); });
}

// Sorted difference: `out` gets the pairs of `from` that are not in `minus`.
void Difference(const std::vector<Pair>& from, const std::vector<Pair>& minus, std::vector<Pair>& out) {
    out.clear();
    // Both lists must be sorted. The position in `minus` never moves back, so one pass is enough:
    // {1,3,5} without {3,4} gives {1,5}.
    auto j = minus.begin();
    for (const Pair& p : from) {
        while (j != minus.end() && *j < p)
            ++j;
        if (j == minus.end() || !(*j == p)) out.push_back(p);
    }
}

bool Contains(const std::vector<Pair>& sorted, const Pair& p) {
    // EndContactsOf erases from these lists without reordering them, so the binary search stays
    // valid while handlers run.
    return std::binary_search(sorted.begin(), sorted.end(), p);
}

}  // namespace

void PhysicsWorld::RaiseTrigger(Collider& a, Collider& b, bool enter) {
    // The trigger's side hears first (the lower collider order when both are triggers).
    Collider* first = &a;
    Collider* second = &b;
    if (!a.IsTrigger() && b.IsTrigger()) std::swap(first, second);
    // Tested again before each component call, because any handler may destroy either collider;
    // the plain pointers alone would not show it.
    Ref<Collider> keepFirst(first), keepSecond(second);
    ForEachComponent(first->GetGameObject(), [&](Component& c) {
        if (!keepSecond) return;
        enter ? c.OnTriggerEnter(*second) : c.OnTriggerExit(*second);
    });
    if (!keepFirst || !keepSecond) return;
    ForEachComponent(second->GetGameObject(), [&](Component& c) {
        if (!keepFirst) return;
        enter ? c.OnTriggerEnter(*first) : c.OnTriggerExit(*first);
    });
}

void PhysicsWorld::UpdateContacts() {
    auto& im = *impl_;

    // Trigger contacts start from colliders with a body.
    im.newTriggerPairs.clear();
    for (size_t i = 0; i < im.proxies.size(); ++i) {
        ColliderProxy& p = *im.proxies[i];
        if (!ProxyHasBody(p) || !p.shape) continue;
        btVector3 lo, hi;
        p.shape->getAabb(p.shapePose, lo, hi);
        // Fills the shared list im.candidates that the loop below walks, so nothing called from
        // that loop may run another candidate search.
        im.Candidates(lo, hi);
        Transform* root = nullptr;
        for (ColliderProxy* q : im.candidates) {
            if (q == &p) continue;
            if (!p.collider->IsTrigger() && !q->collider->IsTrigger()) continue;
            const bool qBody = ProxyHasBody(*q);
            // Two bodies would find their pair twice: the lower order one keeps it.
            if (qBody && q->collider->Order() < p.collider->Order()) continue;
            // Colliders carried by the same body do not trigger each other.
            if (p.body && p.body == q->body) continue;
            if (!root) root = &p.collider->GetTransform().Root();
            if (&q->collider->GetTransform().Root() == root) continue;  // one object's own parts
            if (!Overlapping(im, p, *q)) continue;
            im.newTriggerPairs.push_back(MakePair(*p.collider, *q->collider));
        }
    }
    // Difference and Contains need sorted lists.
    std::sort(im.newTriggerPairs.begin(), im.newTriggerPairs.end());
    im.newTriggerPairs.erase(std::unique(im.newTriggerPairs.begin(), im.newTriggerPairs.end()),
                             im.newTriggerPairs.end());

    // Collision contacts come from the simulation's contact manifolds.
    im.newCollisionPairs.clear();
    const int manifolds = im.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
        int touching = 0;
        // Bullet keeps nearby points in a manifold before they touch; only points at distance zero
        // or less count.
        for (int k = 0; k < m->getNumContacts(); ++k)
            touching += m->getContactPoint(k).getDistance() <= 0.f;
        if (touching == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // At least one side must be a body that the simulation moves; two static or kinematic
        // objects give no collision.
        const bool dynamic0 = o0->getUserIndex() == kTagBody && !o0->isStaticOrKinematicObject();
        const bool dynamic1 = o1->getUserIndex() == kTagBody && !o1->isStaticOrKinematicObject();
        if (!dynamic0 && !dynamic1) continue;
        Collider* c0 = ColliderOf(o0);
        Collider* c1 = ColliderOf(o1);
        if (!c0 || !c1 || c0 == c1) continue;
        Pair pair = MakePair(*c0, *c1);
        // MakePair may have swapped the two sides, so this records whether the manifold's normals
        // must be turned to point to the pair's first collider.
        const bool firstIs0 = pair.first.Get() == c0;
        btVector3 impulse(0, 0, 0);
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& cp = m->getContactPoint(k);
            if (cp.getDistance() > 0.f) continue;
            // The manifold's normal points from body 1 to body 0.
            const btVector3 n = firstIs0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            // Every touching point adds to the impulse, including those beyond kMaxContacts whose
            // details are not stored.
            impulse += n * cp.getAppliedImpulse();
            if (pair.pointCount < Collision::kMaxContacts) {
                ContactPoint& out = pair.points[pair.pointCount++];
                out.point = FromBt(cp.getPositionWorldOnB());
                out.normal = FromBt(n);
                out.separation = cp.getDistance();
            }
        }
        pair.impulse = FromBt(impulse);
        im.newCollisionPairs.push_back(std::move(pair));
    }
    std::sort(im.newCollisionPairs.begin(), im.newCollisionPairs.end());
    im.newCollisionPairs.erase(std::unique(im.newCollisionPairs.begin(), im.newCollisionPairs.end()),
                               im.newCollisionPairs.end());

    // Work out both differences before calling anyone: handlers may change the world.
    std::vector<Pair> triggerExits, collisionExits;
    Difference(im.triggerPairs, im.newTriggerPairs, triggerExits);
    Difference(im.newTriggerPairs, im.triggerPairs, im.triggerEnters);
    Difference(im.collisionPairs, im.newCollisionPairs, collisionExits);
    Difference(im.newCollisionPairs, im.collisionPairs, im.collisionEnters);
    // The swap must come before any handler call, because EndContactsOf edits the current lists.
    // The old lists become scratch that the next step clears.
    im.triggerPairs.swap(im.newTriggerPairs);
    im.collisionPairs.swap(im.newCollisionPairs);
    // With both cursors at the start, all enters count as waiting while the exits are raised.
    im.nextTriggerEnter = 0;
    im.nextCollisionEnter = 0;

    for (const Pair& p : triggerExits)
        if (p.first && p.second) RaiseTrigger(*p.first, *p.second, false);
    // Handlers may end contacts (EndContactsOf) while the enters are being raised.
    while (im.nextTriggerEnter < im.triggerEnters.size()) {
        // The pair is copied and the cursor moved on before the call. If the handler ends this
        // very contact, it no longer counts as waiting and gets its exit.
        const Pair p = im.triggerEnters[im.nextTriggerEnter++];
        // A pair that EndContactsOf has removed in the meantime is missing from the current list
        // and gets no enter.
        if (p.first && p.second && Contains(im.triggerPairs, p)) RaiseTrigger(*p.first, *p.second, true);
    }
    im.triggerEnters.clear();
    for (const Pair& p : collisionExits)
        RaiseCollision(p, false);
    while (im.nextCollisionEnter < im.collisionEnters.size()) {
        const Pair p = im.collisionEnters[im.nextCollisionEnter++];
        if (Contains(im.collisionPairs, p)) RaiseCollision(p, true);
    }
    im.collisionEnters.clear();
}

// Ends the contacts of one collider at once instead of at the next step, calling exit only where
// enter was already raised.
void PhysicsWorld::EndContactsOf(Collider& collider) {
    auto& im = *impl_;
    const std::uint64_t order = collider.Order();
    auto take = [&](std::vector<Pair>& list) {
        // The pairs leave the list before any handler runs, so the next step cannot report their
        // exits again.
        std::vector<Pair> gone;
        std::erase_if(list, [&](Pair& p) {
            if (p.a != order && p.b != order) return false;
            gone.push_back(p);
            return true;
        });
        return gone;
    };
    // A contact whose enter is still waiting in this step's list ends without any call.
    auto pending = [](const std::vector<Pair>& enters, size_t next, const Pair& p) {
        // Entries from the cursor on are still waiting: cursor 2 of 5 leaves entries 2 to 4. After
        // a step the list is empty while the cursor keeps its value, and the min then gives an
        // empty range.
        const auto from = enters.begin() + static_cast<std::ptrdiff_t>(std::min(next, enters.size()));
        return std::find(from, enters.end(), p) != enters.end();
    };
    std::vector<Pair> triggers = take(im.triggerPairs);
    std::vector<Pair> collisions = take(im.collisionPairs);
    for (const Pair& p : triggers)
        if (p.first && p.second && !pending(im.triggerEnters, im.nextTriggerEnter, p))
            RaiseTrigger(*p.first, *p.second, false);
    for (const Pair& p : collisions)
        if (!pending(im.collisionEnters, im.nextCollisionEnter, p)) RaiseCollision(p, false);
}

}  // namespace engine
