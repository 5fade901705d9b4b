// A world's registry of singletons and services, one entry per type. Scene singletons register
// themselves (non-owning; the entry reads as empty once the object is freed); services and data
// assets can be owned by the registry, which frees them in the reverse order they were added (a
// service may use one added before it until its very end).
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Registry {
public:
    template <class T>
    T* Get() const {
        const Entry* e = Lookup(typeid(T));
        if (!e || (e->anchor && !e->anchor->alive)) return nullptr;
        return static_cast<T*>(e->ptr);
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
        recent_.clear();
    }

    // Removes the entry; with `onlyIf`, only while it still names that instance.
    template <class T>
    void Clear(T* onlyIf = nullptr) {
        auto it = entries_.find(typeid(T));
        if (it == entries_.end()) return;
        if (onlyIf && it->second.ptr != onlyIf) return;
        Entry gone = std::move(it->second);
        entries_.erase(it);
        recent_.clear();
        if (gone.owning)
            std::erase_if(owned_, [&](const std::shared_ptr<void>& o) { return o.get() == gone.ptr; });
    }

    // Makes and owns an instance (replacing any earlier one).
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        auto owned = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Own(typeid(T), raw, std::move(owned));
        return *raw;
    }

    // Takes ownership of an existing instance.
    template <class T>
    T& Adopt(std::unique_ptr<T> instance) {
        T* raw = instance.get();
        Own(typeid(T), raw, std::shared_ptr<T>(std::move(instance)));
        return *raw;
    }

    // True the first time a lookup of T found nothing (so a missing provider is reported once).
    template <class T>
    bool FirstMiss() {
        return missed_.insert(typeid(T)).second;
    }

    // Frees what the registry owns, newest first.
    void ClearAll() {
        entries_.clear();
        recent_.clear();
        while (!owned_.empty()) owned_.pop_back();
    }
    ~Registry() { ClearAll(); }

private:
    struct Entry {
        void* ptr = nullptr;
        std::shared_ptr<detail::Anchor> anchor;
        bool owning = false;  // made by Emplace or Adopt (Set only points at something)
    };
    void Own(std::type_index type, void* raw, std::shared_ptr<void> owned) {
        // A replaced instance of the same type goes now; the rest keep their order.
        if (auto it = entries_.find(type); it != entries_.end() && it->second.owning)
            std::erase_if(owned_, [&](const std::shared_ptr<void>& o) { return o.get() == it->second.ptr; });
        Entry e;
        e.ptr = raw;
        e.owning = true;
        entries_[type] = std::move(e);
        recent_.clear();
        owned_.push_back(std::move(owned));
    }
    // Parts look their providers up every frame: the answers are kept by the address of the
    // type's type_info (hashed as a plain pointer, where a type_index hashes the type's name),
    // and forgotten whenever an entry comes or goes. A type_info the cache has not seen is looked
    // up by type_index, so a type known under two type_info objects is still found.
    const Entry* Lookup(const std::type_info& type) const {
        if (auto it = recent_.find(&type); it != recent_.end()) return it->second;
        auto it = entries_.find(type);
        const Entry* e = it == entries_.end() ? nullptr : &it->second;
        recent_.emplace(&type, e);
        return e;
    }
    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::shared_ptr<void>> owned_;  // in the order they were added
    std::unordered_set<std::type_index> missed_;
    mutable std::unordered_map<const std::type_info*, const Entry*> recent_;
};

}  // namespace engine
