// Timed routines: C++20 coroutines owned by a component and resumed by the world at frame
// boundaries. Inside one: co_await NextFrame{}, Seconds{t} (scaled), RealSeconds{t} (unscaled),
// NextFixedStep{}, Until{pred}, While{pred}, or another Routine (runs it to its end first).
// A routine stops when its component is destroyed or its object is deactivated.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Component;
class World;

namespace detail {

enum class WaitKind : std::uint8_t { None, NextFrame, ScaledUntil, UnscaledUntil, FixedStep, Predicate };

// The scheduler's record of one running routine (a root and the chain of routines it awaits).
struct RoutineSlot {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::coroutine_handle<> root;
    std::coroutine_handle<> current;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::int64_t frame = 0;  // the frame in which the wait began
    std::function<bool()> predicate;
    bool predicateValue = true;  // Until waits for true, While waits for false
    bool done = false;
    bool stopRequested = false;
    bool running = false;
};

}  // namespace detail

class Routine {
public:
    struct promise_type {
        detail::RoutineSlot* slot = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    if (p.slot) p.slot->current = p.continuation;
                    return p.continuation;
                }
                if (p.slot) p.slot->done = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it to its end before the awaiting one goes on.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        auto& child = handle_.promise();
        child.continuation = parent;
        child.slot = parent.promise().slot;
        if (child.slot) child.slot->current = handle_;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// An id for StopRoutine; 0 means none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
// Sets the wait of the routine that awaits and suspends it.
template <class Self>
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        RoutineSlot* slot = h.promise().slot;
        if (slot) static_cast<const Self*>(this)->Arm(*slot);
    }
    void await_resume() const noexcept {}
};
double SlotScaledTime(const RoutineSlot& slot);
double SlotUnscaledTime(const RoutineSlot& slot);
std::int64_t SlotFrame(const RoutineSlot& slot);
}  // namespace detail

struct NextFrame : detail::WaitBase<NextFrame> {
    void Arm(detail::RoutineSlot& s) const {
        s.wait = detail::WaitKind::NextFrame;
        s.frame = detail::SlotFrame(s);
    }
};

struct NextFixedStep : detail::WaitBase<NextFixedStep> {
    void Arm(detail::RoutineSlot& s) const { s.wait = detail::WaitKind::FixedStep; }
};

// Waits `seconds` of scaled time (stops while the time scale is 0); resumes at the first frame
// boundary at or after that time, never in the same frame.
struct Seconds : detail::WaitBase<Seconds> {
    explicit Seconds(double s) : seconds(s) {}
    double seconds;
    void Arm(detail::RoutineSlot& s) const {
        s.wait = detail::WaitKind::ScaledUntil;
        s.until = detail::SlotScaledTime(s) + seconds;
        s.frame = detail::SlotFrame(s);
    }
};

// Waits `seconds` of wall time, whatever the time scale.
struct RealSeconds : detail::WaitBase<RealSeconds> {
    explicit RealSeconds(double s) : seconds(s) {}
    double seconds;
    void Arm(detail::RoutineSlot& s) const {
        s.wait = detail::WaitKind::UnscaledUntil;
        s.until = detail::SlotUnscaledTime(s) + seconds;
        s.frame = detail::SlotFrame(s);
    }
};

// Waits until the predicate holds (tested once a frame; no wait when it holds already).
struct Until {
    explicit Until(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        if (auto* s = h.promise().slot) {
            s->wait = detail::WaitKind::Predicate;
            s->predicate = std::move(pred);
            s->predicateValue = true;
        }
    }
    void await_resume() const noexcept {}
};

// Waits while the predicate holds.
struct While {
    explicit While(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const { return !pred(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        if (auto* s = h.promise().slot) {
            s->wait = detail::WaitKind::Predicate;
            s->predicate = std::move(pred);
            s->predicateValue = false;
        }
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
