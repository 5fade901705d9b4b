/*
 * Keeps an object's active state and its components' hooks in step. SetActive goes through
 * RefreshActive, which walks the subtree and calls WakeComponents or SleepComponents where the
 * effective state flips. Attach takes a newly added component through the same sequence of Awake,
 * registering, OnEnable and queueing Start. Hooks can call back into this code, so flags are set
 * before the hook they belong to and read again after Awake.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), transform_(*this) {
    name_ = std::move(name);
    transform_.SetName(name_);
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer >= 0 && layer < 32) layer_ = layer;
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (Transform* c : transform_.Children()) c->GetGameObject().SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_.Parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    RefreshActive(parent ? parent->GetGameObject().ActiveInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !IsDestroying();
    if (now == activeInHierarchy_) {
        // Children may still differ (after a re-parent), so walk on.
        for (Transform* c : transform_.Children()) c->GetGameObject().RefreshActive(now);
        return;
    }
    activeInHierarchy_ = now;
    if (now) {
        WakeComponents();
        for (Transform* c : transform_.Children()) c->GetGameObject().RefreshActive(true);
    } else {
        // Children go to sleep before their parent, the reverse of waking.
        for (Transform* c : transform_.Children()) c->GetGameObject().RefreshActive(false);
        SleepComponents();
    }
}

void GameObject::WakeComponents() {
    if (building_ || !activeInHierarchy_) return;
    // Index walk: Awake may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroying()) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
            if (!activeInHierarchy_) return;  // Awake deactivated the object
        }
        if (c->enabled_ && !c->running_ && !c->IsDestroying()) {
            // Set before OnEnable, so a SetEnabled(false) made inside that hook finds a running
            // component and gives it its OnDisable.
            c->running_ = true;
            world_->RegisterRunning(*c);
            c->OnEnable();
            if (!c->started_) world_->QueueStart(*c);
        }
    }
}

void GameObject::SleepComponents() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Outside the running_ test, so a disabled component's routines stop too.
        world_->StopRoutinesOf(*c);
        if (c->running_) {
            // Cleared first, so an OnDisable that disables its own component does not bring on a
            // second OnDisable.
            c->running_ = false;
            world_->UnregisterRunning(*c);
            c->OnDisable();
        }
    }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // Must come before Awake: a lookup kept as null for this type would hide the new component
    // from GetComponent calls made there.
    ForgetLookups();
    if (building_ || !activeInHierarchy_) return;
    raw->awoken_ = true;
    raw->Awake();
    // Awake may have switched the component or its object off, or off and on again, in which case
    // running_ is already set.
    if (raw->enabled_ && activeInHierarchy_ && !raw->running_ && !raw->IsDestroying()) {
        raw->running_ = true;
        world_->RegisterRunning(*raw);
        raw->OnEnable();
        if (!raw->started_) world_->QueueStart(*raw);
    }
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = world_->Types().Find(typeName);
    if (!info || !info->create) return nullptr;
    auto c = info->create();
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

Component* GameObject::GetComponent(const std::type_index& type) const {
    for (auto& c : components_) {
        const Component& ref = *c;
        // Exact match on the dynamic type: asking for a base class does not find a derived
        // component, unlike the lookup by name.
        if (!ref.IsDestroying() && std::type_index(typeid(ref)) == type) return c.get();
    }
    return nullptr;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* wanted = world_->Types().Find(typeName);
    if (!wanted) return nullptr;
    for (auto& c : components_) {
        if (c->IsDestroying()) continue;
        const TypeInfo* t = c->Type();
        // A component of an unregistered type has no type info and is passed over.
        if (t && t->IsA(*wanted)) return c.get();
    }
    return nullptr;
}

}  // namespace engine
