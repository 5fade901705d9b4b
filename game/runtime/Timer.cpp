/*
 * Supplies the Timer calls that need the current world: its frame time for Tick and its random
 * generator for a staggered start.
 */
#include "game/runtime/Timer.h"

#include "engine/core/World.h"

namespace Kelvane::Utilities {

namespace {
float FrameDelta() {
    return engine::World::Get().Time().DeltaTime();
}
}  // namespace

void Timer::ResetRandom() {
    _currentTime = engine::World::Get().Random().Range(0.f, _time);
}

bool Timer::Tick() {
    return Tick(FrameDelta(), false);
}

bool Timer::Tick(bool autoReset) {
    return Tick(FrameDelta(), autoReset);
}

}  // namespace Kelvane::Utilities
