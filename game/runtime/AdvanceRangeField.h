// How a random range is written in scenes and templates: [min, max]. Included by every component
// that has an AdvanceRange field a designer sets.
#pragma once

#include <stdexcept>

#include "engine/core/Reflection.h"
#include "game/runtime/AdvanceRange.h"

namespace engine {
template <>
struct FieldCodec<Kelvane::Utilities::AdvanceRange> {
    static void Read(const Json& j, Kelvane::Utilities::AdvanceRange& value, LoadContext&) {
        if (!j.is_array() || j.size() != 2) throw std::invalid_argument("expected [min, max]");
        value = Kelvane::Utilities::AdvanceRange(j[0].get<float>(), j[1].get<float>());
    }
    static Json Write(const Kelvane::Utilities::AdvanceRange& value) {
        return Json::array({value.MinRange(), value.MaxRange()});
    }
};
}  // namespace engine
