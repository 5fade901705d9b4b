// How a countdown timer is written in scenes and templates: its full duration in plain seconds.
// Included by every component that has a Timer field a designer sets.
#pragma once

#include "engine/core/Reflection.h"
#include "game/runtime/Timer.h"

namespace engine {
template <>
struct FieldCodec<Kelvane::Utilities::Timer> {
    static void Read(const Json& j, Kelvane::Utilities::Timer& value, LoadContext&) {
        value.SetTime(j.get<float>(), false);
    }
    static Json Write(const Kelvane::Utilities::Timer& value) { return value.Time(); }
};
}  // namespace engine
