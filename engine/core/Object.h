// The base of everything a scene owns (objects, their transforms and components) and Ref<T>,
// the weak handle that anything which may outlive its target holds instead of a raw pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class World;

namespace detail {
// Shared by an object and every Ref to it; cleared when the object is freed.
struct Anchor {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object() : anchor_(std::make_shared<detail::Anchor>()) {}
    virtual ~Object() { anchor_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // True once Destroy was asked for this object (it is freed at the end of the frame).
    bool IsDestroying() const { return destroying_; }

    const std::shared_ptr<detail::Anchor>& GetAnchor() const { return anchor_; }

protected:
    std::string name_;

private:
    friend class World;
    friend class GameObject;
    std::shared_ptr<detail::Anchor> anchor_;
    bool destroying_ = false;
};

// A weak handle to an engine Object (or to anything deriving from one). It reads as empty once
// the target is freed; it never keeps the target alive.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    void Reset(T* target = nullptr) {
        if (!target) {
            anchor_.reset();
            ptr_ = nullptr;
            return;
        }
        const Object* obj = AsObject(target);
        anchor_ = obj ? obj->GetAnchor() : nullptr;
        ptr_ = anchor_ ? target : nullptr;
    }

    T* Get() const { return (anchor_ && anchor_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

private:
    static const Object* AsObject(T* target) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<const Object*>(target);
        } else {
            return dynamic_cast<const Object*>(target);
        }
    }
    std::shared_ptr<detail::Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace engine
