/*
 * Draws floats straight from the pair, and integers after cutting both ends toward zero and adding
 * 1 to the upper one, because the integer range excludes its end. A pair of 1.9 and 4.2 thus draws
 * from 1 to 4.
 */
#include "game/runtime/AdvanceRange.h"

#include <cmath>
#include <limits>

#include "engine/core/World.h"

namespace Kelvane::Utilities {

namespace {


// Conversion toward zero; values beyond the int range saturate instead of being undefined.
std::int32_t Trunc(float value) {
    // NaN would fail both comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // Stops at the maximum minus 1 because callers add 1 to the upper end, which would overflow
    // from the maximum itself.
    if (value >= 2147483520.f) return std::numeric_limits<std::int32_t>::max() - 1;
    if (value <= -2147483648.f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

float AdvanceRange::GetRandom() const {
    return engine::World::Get().Random().Range(_minRange, _maxRange);
}

std::int32_t AdvanceRange::GetRandomInt() const {
    return engine::World::Get().Random().Range(Trunc(_minRange), Trunc(_maxRange) + 1);
}

void AdvanceRange::GetRandomIntCustom(const RandInt& randomGenerator, std::int32_t& result) const {
    // With an empty generator, result keeps the value the caller gave it.
    if (randomGenerator) randomGenerator(Trunc(_minRange), Trunc(_maxRange) + 1, result);
}

engine::Vector2 AdvanceRange::GetRandomVector2() const {
    const float x = GetRandom();
    const float y = GetRandom();
    return {x, y};
}

}  // namespace Kelvane::Utilities
