// Multicast callbacks: any number of listeners, each removable by the id Add returned. Listeners
// may add or remove listeners (themselves included) while the callback is being raised.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Callback {
public:
    using Fn = std::function<void(Args...)>;

    SubscriptionId Add(Fn fn) {
        SubscriptionId id = ++lastId_;
        entries_.push_back({id, std::move(fn)});
        return id;
    }

    // Removes the listener; harmless for an id that is gone already.
    void Remove(SubscriptionId id) {
        for (auto& e : entries_) {
            if (e.id == id) {
                e.id = 0;
                e.fn = nullptr;
                dirty_ = true;
            }
        }
        if (depth_ == 0) Compact();
    }

    void Clear() {
        for (auto& e : entries_) {
            e.id = 0;
            e.fn = nullptr;
        }
        dirty_ = true;
        if (depth_ == 0) Compact();
    }

    // Calls every listener in the order they were added. Listeners added during the call are
    // called too; removed ones are skipped.
    void Invoke(Args... args) {
        ++depth_;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].id == 0) continue;
            Fn fn = entries_[i].fn;  // a copy: the listener may remove itself
            fn(args...);
        }
        if (--depth_ == 0 && dirty_) Compact();
    }

    size_t Count() const {
        size_t n = 0;
        for (auto& e : entries_) n += e.id != 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }

private:
    struct Entry {
        SubscriptionId id;
        Fn fn;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
        dirty_ = false;
    }
    std::vector<Entry> entries_;
    SubscriptionId lastId_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
