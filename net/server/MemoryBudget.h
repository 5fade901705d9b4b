// A byte budget shared by every room of one server process (the shards run on threads of their
// own): rooms charge what they hold and give it back when they drop it, and what would pass the
// limit is refused. Owned by the Server, never a static.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace net {

class MemoryBudget {
public:
    explicit MemoryBudget(size_t limit) : limit_(limit) {}
    // Takes `bytes` if they fit under the limit.
    bool TryCharge(size_t bytes) {
        size_t used = used_.load(std::memory_order_relaxed);
        do {
            if (used + bytes > limit_) return false;
        } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        return true;
    }
    // Takes `bytes` whatever the limit (small amounts that came in one message).
    void Charge(size_t bytes) { used_.fetch_add(bytes, std::memory_order_relaxed); }
    void Release(size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    // Whether `bytes` more would still fit (a check, not a charge).
    bool Fits(size_t bytes) const { return Used() + bytes <= limit_; }
    size_t Used() const { return used_.load(std::memory_order_relaxed); }
    size_t Limit() const { return limit_; }

private:
    const size_t limit_;
    std::atomic<size_t> used_{0};
};

// The refusal of a new room when the rooms' budget is spent.
inline std::string RoomMemorySpent(const MemoryBudget& budget) {
    return "Server full (the rooms' memory budget of " + std::to_string(budget.Limit()) + " bytes is spent)";
}

}  // namespace net
