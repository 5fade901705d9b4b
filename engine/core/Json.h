// JSON (nlohmann) with the engine's value types: vectors and colours as arrays, rotations as
// Euler degrees [x, y, z], colours also as "#rrggbb[aa]" text.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {
using Json = nlohmann::json;
}

namespace nlohmann {

// One specialization serves vec2, vec3 and vec4. A Color is a vec4, so colour text is taken by the
// four-component case alone.
template <glm::length_t L>
struct adl_serializer<glm::vec<L, float, glm::defaultp>> {
    using V = glm::vec<L, float, glm::defaultp>;
    static void to_json(json& j, const V& v) {
        j = json::array();
        for (glm::length_t i = 0; i < L; ++i) j.push_back(v[i]);
    }
    static void from_json(const json& j, V& v) {
        if constexpr (L == 4) {
            if (j.is_string()) {
                if (!engine::ParseHexColor(j.get_ref<const std::string&>().c_str(), v))
                    throw std::invalid_argument("not a colour: " + j.get<std::string>());
                return;
            }
        }
        // Four-component values need only three numbers: the loop below fills the missing fourth
        // with 1, so [0.2, 0.4, 0.6] reads as an opaque colour. Elements past L are ignored.
        if (!j.is_array() || j.size() < static_cast<size_t>(L < 4 ? L : 3))
            throw std::invalid_argument("expected an array of " + std::to_string(L) + " numbers");
        for (glm::length_t i = 0; i < L; ++i)
            v[i] = i < static_cast<glm::length_t>(j.size()) ? j[static_cast<size_t>(i)].get<float>() : 1.f;
    }
};

template <>
struct adl_serializer<glm::quat> {
    static void to_json(json& j, const glm::quat& q) { j = engine::ToEuler(q); }
    // Reads through the vec3 serializer above, so fewer than three numbers throw. Angles are
    // written in [0, 360): a yaw given as -90 is saved as 270.
    static void from_json(const json& j, glm::quat& q) { q = engine::Euler(j.get<glm::vec3>()); }
};

}  // namespace nlohmann
