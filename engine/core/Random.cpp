/*
 * Turns draws from one shared 32-bit generator into floats, ints and points; the rejection loops
 * vary the number of draws, so call order decides later results.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

float Random::Value() { return static_cast<float>(static_cast<double>(gen_()) / 4294967295.0); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits first, because max - min can overflow an int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps every value equally likely.
    std::uint64_t limit = (0x100000000ull / span) * span;
    // With a span of 3 the limit is 4294967295, so only that top draw is repeated.
    std::uint64_t r;
    do {
        r = gen_();
    } while (r >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        Vector2 v{Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (glm::dot(v, v) <= 1.f) return v;
    }
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        Vector3 v{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (glm::dot(v, v) <= 1.f) return v;
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        Vector3 v = InsideUnitSphere();
        float len = glm::length(v);
        // Dividing by a zero length would give NaN.
        if (len > 1e-4f) return v / len;
    }
}

}  // namespace engine
