// The world's routine scheduler: starts, resumes and stops the coroutines components own.
#include <algorithm>

#include "engine/core/World.h"

namespace engine {

// Runs while the coroutine is still executing, so it only marks the slot done; ResumeSlot destroys
// the frames once control is back there.
void Routine::promise_type::unhandled_exception() {
    if (World* w = World::Current()) w->Logger().Error("A routine stopped on an exception");
    if (slot) slot->done = true;
}

namespace detail {
double SlotScaledTime(const RoutineSlot& slot) { return slot.owner->GetWorld().Time().Time(); }
double SlotUnscaledTime(const RoutineSlot& slot) { return slot.owner->GetWorld().Time().UnscaledTime(); }
std::int64_t SlotFrame(const RoutineSlot& slot) { return slot.owner->GetWorld().Time().FrameCount(); }
}  // namespace detail

// A refused routine gives handle 0, and its unstarted coroutine is freed with the `routine`
// parameter.
RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (!owner.GetGameObject().ActiveInHierarchy() || owner.IsDestroying()) {
        log_.Warning("Routine not started: object '" + owner.GetGameObject().Name() + "' is inactive");
        return {};
    }
    auto slot = std::make_unique<detail::RoutineSlot>();
    slot->id = NextId();
    slot->owner = &owner;
    Routine::Handle h = routine.Release();
    h.promise().slot = slot.get();
    slot->root = h;
    slot->current = h;
    detail::RoutineSlot* raw = slot.get();
    routines_.push_back(std::move(slot));
    // Copied before the first resume, because a routine that ends without waiting may have its
    // slot erased by CompactRoutines below.
    RoutineHandle handle{raw->id};
    ResumeSlot(*raw);  // runs until its first wait, as a call would
    CompactRoutines();
    return handle;
}

// Clears the old wait first, since the next co_await arms the slot anew while resume() runs.
// `current` may be a nested routine; destroying `root` frees it too when the awaited Routine is a
// temporary or local in its parent's frame.
void World::ResumeSlot(detail::RoutineSlot& slot) {
    slot.wait = detail::WaitKind::None;
    slot.predicate = nullptr;
    slot.running = true;
    Scope scope(*this);
    slot.current.resume();
    slot.running = false;
    if (slot.done || slot.stopRequested) {
        if (slot.root) slot.root.destroy();
        slot.root = {};
        slot.current = {};
        slot.done = true;
    }
}

void World::StopRoutine(Component& owner, RoutineHandle handle) {
    for (auto& s : routines_) {
        if (s->id != handle.id || s->owner != &owner || s->done) continue;
        // A frame can't be destroyed while it executes, as when a routine stops itself, so
        // ResumeSlot does it after the next suspension.
        if (s->running) {
            s->stopRequested = true;
        } else {
            if (s->root) s->root.destroy();
            s->root = {};
            s->done = true;
        }
    }
}

void World::StopRoutinesOf(Component& owner) {
    for (auto& s : routines_) {
        if (s->owner != &owner || s->done) continue;
        if (s->running) {
            s->stopRequested = true;
        } else {
            if (s->root) s->root.destroy();
            s->root = {};
            s->done = true;
        }
    }
}

void World::ResumeRoutines(detail::WaitKind phase) {
    const double now = clock_.time_;
    const double unscaledNow = clock_.unscaledTime_;
    const std::int64_t frame = clock_.frameCount_;
    // Routines started while resuming wait for the next pass: walk the count taken now.
    const size_t count = routines_.size();
    // Held above zero for the walk so that a StartRoutine call inside a resumed routine doesn't
    // erase slots and shift the indexes.
    ++routineWalk_;
    for (size_t i = 0; i < count; ++i) {
        detail::RoutineSlot* s = routines_[i].get();
        if (s->done || s->running) continue;
        bool ready = false;
        if (phase == detail::WaitKind::FixedStep) {
            ready = s->wait == detail::WaitKind::FixedStep;
        } else {
            switch (s->wait) {
                case detail::WaitKind::None:
                case detail::WaitKind::NextFrame: ready = frame > s->frame; break;
                // Seconds{0.5} armed at time 2.0 in frame 100 sets `until` to 2.5; at 2.4999995 in
                // a later frame it resumes, as the tolerance absorbs rounding.
                case detail::WaitKind::ScaledUntil: ready = frame > s->frame && now >= s->until - 1e-6; break;
                case detail::WaitKind::UnscaledUntil:
                    ready = frame > s->frame && unscaledNow >= s->until - 1e-6;
                    break;
                // No frame test here: the predicate is called on each non-fixed pass until it
                // gives the wanted value.
                case detail::WaitKind::Predicate: ready = s->predicate && s->predicate() == s->predicateValue; break;
                case detail::WaitKind::FixedStep: ready = false; break;
            }
        }
        if (ready) ResumeSlot(*s);
    }
    --routineWalk_;
    CompactRoutines();
}

// A nested start can reach this outside a walk, while an outer routine is still on the stack,
// hence the `running` test.
void World::CompactRoutines() {
    if (routineWalk_ > 0) return;
    std::erase_if(routines_, [](const std::unique_ptr<detail::RoutineSlot>& s) { return s->done && !s->running; });
}

}  // namespace engine
