// Curves and colour gradients that designers draw into scene data: a lifetime's shape, a loop's
// easing, a scaler's ease, a panel's colour ramp. Both are piecewise linear between their keys.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace game {

// A curve of (time, value) keys. Outside the keys it holds the first or last value; with no keys
// it is the straight line value = time, so a scene that draws no curve gets the plain input.
struct Curve {
    struct Key {
        float time = 0.f;
        float value = 0.f;
    };
    std::vector<Key> keys;

    float Evaluate(float time) const;
};

// A colour ramp of (time, colour) keys over 0..1; white with no keys.
struct Gradient {
    struct Key {
        float time = 0.f;
        engine::Color color{1.f};
    };
    std::vector<Key> keys;

    engine::Color Evaluate(float time) const;
};

}  // namespace game

namespace engine {

// A curve is written as [[time, value], ...] (keys in any order; they are sorted).
template <>
struct FieldCodec<game::Curve> {
    static void Read(const Json& j, game::Curve& value, LoadContext& ctx);
    static Json Write(const game::Curve& value);
};

// A gradient is written as [[time, r, g, b], ...] or [[time, r, g, b, a], ...].
template <>
struct FieldCodec<game::Gradient> {
    static void Read(const Json& j, game::Gradient& value, LoadContext& ctx);
    static Json Write(const game::Gradient& value);
};

}  // namespace engine
