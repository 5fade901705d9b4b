// A world's registry of singletons and services, one entry per type. Scene singletons register
// themselves (non-owning; the entry reads as empty once the object is freed); services and data
// assets can be owned by the registry.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

class Registry {
public:
    template <class T>
    T* Get() const {
        auto it = entries_.find(typeid(T));
        if (it == entries_.end()) return nullptr;
        const Entry& e = it->second;
        if (e.anchor && !e.anchor->alive) return nullptr;
        return static_cast<T*>(e.ptr);
    }

    // Registers a non-owned instance (replacing any earlier one).
    template <class T>
    void Set(T* instance) {
        Entry e;
        e.ptr = instance;
        if constexpr (std::is_base_of_v<Object, T>) {
            if (instance) e.anchor = static_cast<Object*>(instance)->GetAnchor();
        }
        entries_[typeid(T)] = std::move(e);
    }

    // Removes the entry; with `onlyIf`, only while it still names that instance.
    template <class T>
    void Clear(T* onlyIf = nullptr) {
        auto it = entries_.find(typeid(T));
        if (it == entries_.end()) return;
        if (onlyIf && it->second.ptr != onlyIf) return;
        entries_.erase(it);
    }

    // Makes and owns an instance (replacing any earlier one).
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        auto owned = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Entry e;
        e.ptr = raw;
        e.owned = std::move(owned);
        entries_[typeid(T)] = std::move(e);
        return *raw;
    }

    // Takes ownership of an existing instance.
    template <class T>
    T& Adopt(std::unique_ptr<T> instance) {
        T* raw = instance.get();
        Entry e;
        e.ptr = raw;
        e.owned = std::shared_ptr<T>(std::move(instance));
        entries_[typeid(T)] = std::move(e);
        return *raw;
    }

    void ClearAll() { entries_.clear(); }

private:
    struct Entry {
        void* ptr = nullptr;
        std::shared_ptr<detail::Anchor> anchor;
        std::shared_ptr<void> owned;
    };
    std::unordered_map<std::type_index, Entry> entries_;
};

}  // namespace engine
