// The engine's random generator, one per world and seedable, so a test replays a match exactly.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Math.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    void Seed(std::uint32_t seed) { gen_.seed(seed); }

    // Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    // Uniform int in [min, max); returns min when max <= min.
    int Range(int min, int max);
    // Uniform float in [0, 1], both ends included.
    float Value();
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    std::uint32_t NextUInt() { return static_cast<std::uint32_t>(gen_()); }

private:
    std::mt19937 gen_;
};

}  // namespace engine
