// A scene object: a name, tag and layer, an active flag, a Transform and its components.
// Objects are created and destroyed through their World; destruction is deferred to the end of
// the frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& GetWorld() const { return *world_; }
    Scene* GetScene() const { return scene_; }
    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    // Layer 0-31; other values are ignored.
    int Layer() const { return layer_; }
    void SetLayer(int layer);
    // Sets the layer of this object and every descendant.
    void SetLayerRecursively(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Adds a component; it wakes at once when the object is active (unless the object is being
    // built from data, in which case it wakes when the build finishes).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Adds a component of a registered type by its name; null when no such type is registered.
    Component* AddComponent(std::string_view typeName);

    // The first component that is a T (derived types included), found once and kept until this
    // object's components change: parts ask for the same few types many times a frame.
    template <class T>
    T* GetComponent() const {
        const std::type_info* wanted = &typeid(T);
        for (const Lookup& l : lookups_)
            if (l.type == wanted) return static_cast<T*>(l.found);
        T* found = nullptr;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) {
                found = t;
                break;
            }
        lookups_.push_back({wanted, found});
        return found;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        if (!GetComponent<T>()) return;  // most objects have none of a kind: no cast at all then
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    Component* GetComponent(const std::type_index& type) const;
    // By registered type name, derived types included.
    Component* GetComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    friend class Component;
    friend class ObjectBuilder;
    friend class SceneManager;
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);
    void WakeComponents();  // Awake + OnEnable for active, enabled components
    void SleepComponents();  // OnDisable for running components, stops routines
    // Called whenever the components change (added, destroyed, removed).
    void ForgetLookups() const { lookups_.clear(); }

    struct Lookup {
        const std::type_info* type;
        void* found;  // the T* GetComponent<T> answers, or null
    };

    World* world_;
    Scene* scene_ = nullptr;
    Transform transform_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool building_ = false;  // components wait for the end of a data build before waking
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<Lookup> lookups_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.Children())
        if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_.Children())
        child->GetGameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->Parent())
        if (T* c = t->GetGameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
