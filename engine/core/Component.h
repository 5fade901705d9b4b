// A behaviour attached to a scene object. The world calls its hooks in this order: Awake once
// when the object is first active, OnEnable, Start before its first update, then Update,
// FixedUpdate and LateUpdate while enabled and active, OnDisable, and OnDestroy at the end.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& GetGameObject() const { return *gameObject_; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const { return running_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Starts a routine owned by this component; it runs until its first wait at once.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // The registered type of this component, or null for a type no one registered.
    const TypeInfo* Type() const;

    // Hooks. All do nothing by default.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The do-nothing versions tell the world so, which then stops calling them on this component.
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    // Physics contacts, raised by the physics system after a fixed step.
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}

private:
    friend class GameObject;
    friend class World;
    friend class ObjectBuilder;
    enum IdleHook : std::uint8_t { kIdleFixed = 1, kIdleUpdate = 2, kIdleLate = 4 };
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool running_ = false;  // OnEnable was called and OnDisable not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyedCalled_ = false;
    int updateSlot_ = -1;  // index in the world's update list while running
    // The registered type, found once (scene events ask for it on every call); a type registered
    // only later is looked up again.
    mutable const TypeInfo* type_ = nullptr;
};

}  // namespace engine
