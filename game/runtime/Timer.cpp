#include "game/runtime/Timer.h"

#include "engine/core/World.h"

namespace Kelvane::Utilities {

namespace {
float FrameDelta() {
    engine::World* world = engine::World::Current();
    return world ? world->Time().DeltaTime() : 0.f;
}
}  // namespace

void Timer::ResetRandom() {
    engine::World* world = engine::World::Current();
    _currentTime = world ? world->Random().Range(0.f, _time) : _time;
}

bool Timer::Tick() {
    return Tick(FrameDelta(), false);
}

bool Timer::Tick(bool autoReset) {
    return Tick(FrameDelta(), autoReset);
}

}  // namespace Kelvane::Utilities
