// A min/max pair that yields random values inside it (challenge timer lengths, monster noise
// rates and pitch). Draws use the world's random generator unless the caller passes its own.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Math.h"

namespace Kelvane::Utilities {

class AdvanceRange {
public:
    // A caller's own generator: (min, max exclusive) -> result through the out parameter.
    using RandInt = std::function<void(std::int32_t min, std::int32_t maxExclusive, std::int32_t& result)>;

    AdvanceRange() = default;
    AdvanceRange(float minRange, float maxRange) : _minRange(minRange), _maxRange(maxRange) {}

    float MinRange() const { return _minRange; }
    float MaxRange() const { return _maxRange; }

    // Uniform in [MinRange, MaxRange], both ends included.
    float GetRandom() const;
    // Uniform integer in [trunc(MinRange), trunc(MaxRange)], both ends included.
    std::int32_t GetRandomInt() const;
    // Calls the generator with trunc(MinRange) and trunc(MaxRange) + 1 and passes its result on.
    void GetRandomIntCustom(const RandInt& randomGenerator, std::int32_t& result) const;
    // Two independent GetRandom() draws, x first.
    engine::Vector2 GetRandomVector2() const;

private:
    float _minRange = 0.f;
    float _maxRange = 0.f;
};

}  // namespace Kelvane::Utilities
