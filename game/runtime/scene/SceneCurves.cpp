/*
 * Evaluates keyed curves and colour ramps, and converts both from and to JSON. Evaluation walks
 * the keys from the front and relies on them being in ascending time order. Reading sorts them,
 * but code that fills `keys` itself must keep that order.
 */
#include "game/runtime/scene/SceneCurves.h"

#include <algorithm>
#include <stdexcept>

namespace game {

float Curve::Evaluate(float time) const {
    if (keys.empty()) return time;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key at or after `time` and blends from the one before it. Keys (0, 0) and
    // (2, 10) at time 0.5 give 0 + 10 * 0.5 / 2 = 2.5.
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        if (time > b.time) continue;
        const Key& a = keys[i - 1];
        const float span = b.time - a.time;
        return span > 0.f ? a.value + (b.value - a.value) * (time - a.time) / span : b.value;
    }
    return keys.back().value;
}

engine::Color Gradient::Evaluate(float time) const {
    if (keys.empty()) return engine::Color{1.f};
    // Clamped before the keys are looked at, so a key beyond 1 is only approached: with black at 0
    // and white at 2, any input of 1 or more gives the halfway grey.
    time = engine::Clamp01(time);
    if (time <= keys.front().time) return keys.front().color;
    if (time >= keys.back().time) return keys.back().color;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        if (time > b.time) continue;
        const Key& a = keys[i - 1];
        const float span = b.time - a.time;
        return span > 0.f ? glm::mix(a.color, b.color, (time - a.time) / span) : b.color;
    }
    return keys.back().color;
}

}  // namespace game

namespace engine {

// Null leaves no keys, which evaluates as the straight line. A malformed key throws after the old
// keys have been dropped.
void FieldCodec<game::Curve>::Read(const Json& j, game::Curve& value, LoadContext&) {
    value.keys.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw std::invalid_argument("a curve is a list of [time, value] keys");
    for (const Json& k : j) {
        if (!k.is_array() || k.size() != 2) throw std::invalid_argument("a curve key is [time, value]");
        value.keys.push_back({k[0].get<float>(), k[1].get<float>()});
    }
    // Stable, so keys sharing a time keep their written order; that order decides which value
    // comes before a step and which after.
    std::stable_sort(value.keys.begin(), value.keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
}

Json FieldCodec<game::Curve>::Write(const game::Curve& value) {
    Json out = Json::array();
    for (const auto& k : value.keys)
        out.push_back(Json::array({k.time, k.value}));
    return out;
}

void FieldCodec<game::Gradient>::Read(const Json& j, game::Gradient& value, LoadContext&) {
    value.keys.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw std::invalid_argument("a gradient is a list of [time, r, g, b(, a)] keys");
    for (const Json& k : j) {
        if (!k.is_array() || (k.size() != 4 && k.size() != 5))
            throw std::invalid_argument("a gradient key is [time, r, g, b] or [time, r, g, b, a]");
        // A key of four numbers gets alpha 1.
        value.keys.push_back(
            {k[0].get<float>(), Color{k[1].get<float>(), k[2].get<float>(), k[3].get<float>(),
                                      k.size() == 5 ? k[4].get<float>() : 1.f}});
    }
    std::stable_sort(value.keys.begin(), value.keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
}

// Always writes five numbers per key, so one read without alpha comes back with an explicit 1.
Json FieldCodec<game::Gradient>::Write(const game::Gradient& value) {
    Json out = Json::array();
    for (const auto& k : value.keys)
        out.push_back(Json::array({k.time, k.color.r, k.color.g, k.color.b, k.color.a}));
    return out;
}

}  // namespace engine
