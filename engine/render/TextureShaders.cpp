/*
 * Looks up pixel passes by name in a table kept in the world's registry and runs them on the CPU.
 * Render checks both textures, calls the pass and then marks the output changed, so a pass can
 * rely on equal sizes and enough input bytes. ColorifyPass gathers one or two swaps from the
 * material, asks Weight how strongly each applies to a pixel, and writes to a fresh buffer that
 * replaces the output's pixels at the end.
 */
#include "engine/render/TextureShaders.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace engine {

TextureShaders& TextureShaders::Of(World& world) {
    if (TextureShaders* s = world.Registry().Get<TextureShaders>()) return *s;
    TextureShaders& s = world.Registry().Emplace<TextureShaders>();
    s.Add("Hidden/Colorify_texture_baker", ColorifyPass);
    return s;
}

bool TextureShaders::Render(std::string_view name, const Material& parameters, const Texture& input,
                            Texture& output) const {
    auto it = passes_.find(name);
    if (it == passes_.end() || input.IsRenderTarget() || output.IsRenderTarget()) return false;
    if (output.Width() != input.Width() || output.Height() != input.Height()) return false;
    const std::size_t bytes =
        static_cast<std::size_t>(input.Width()) * static_cast<std::size_t>(input.Height()) * 4;
    // Passes read four bytes per pixel without checking, so a short buffer is refused here: a 2 by
    // 2 picture needs 16 bytes.
    if (input.Pixels().size() < bytes) return false;
    it->second(parameters, input, output);
    output.MarkChanged();
    return true;
}

namespace {

// sRGB decoding, with ToStored as its inverse: a straight line near black and a power curve above.
// The thresholds correspond, 0.04045 / 12.92 being about 0.0031308.
float ToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float ToStored(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f;
}
float Luma(const Vector3& c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}
// Hue in [0, 1) and saturation of an RGB colour.
void HueSat(const Vector3& c, float& hue, float& sat) {
    const float hi = std::max({c.x, c.y, c.z});
    const float lo = std::min({c.x, c.y, c.z});
    const float d = hi - lo;
    sat = hi > 0.f ? d / hi : 0.f;
    // A grey has no hue, and dividing by its tiny spread would blow up.
    if (d <= 1e-6f) {
        hue = 0.f;
        return;
    }
    // Adding 6 before the remainder keeps reds that lean to blue positive: (1, 0, 0.5) gives 5.5,
    // so hue 0.917.
    if (hi == c.x)
        hue = std::fmod((c.y - c.z) / d + 6.f, 6.f);
    else if (hi == c.y)
        hue = (c.z - c.x) / d + 2.f;
    else
        hue = (c.x - c.y) / d + 4.f;
    hue /= 6.f;
}

struct Swap {
    Vector3 pattern, replacement;
    float range, hueRange;
};

// How much of the swap a pixel takes: 1 well inside the range, fading to 0 at its edge.
float Weight(const Vector3& pixel, const Swap& s) {
    float w = 0.f;
    if (s.range > 0.f) {
        const float d = glm::distance(pixel, s.pattern);
        // Full weight up to half the range, then a linear fade: with range 0.1, distance 0.075
        // gives 0.5.
        w = 1.f - std::clamp((d - 0.5f * s.range) / (0.5f * s.range), 0.f, 1.f);
    }
    if (s.hueRange > 0.f) {
        float ph, ps, qh, qs;
        HueSat(pixel, ph, ps);
        HueSat(s.pattern, qh, qs);
        // Near-greys are left out because their hue is mostly noise.
        if (ps > 0.1f && qs > 0.1f) {
            float dh = std::fabs(ph - qh);
            // Hue is a circle, so 0.98 and 0.02 are 0.04 apart, not 0.96.
            dh = std::min(dh, 1.f - dh);
            w = std::max(w, 1.f - std::clamp(dh / s.hueRange, 0.f, 1.f));
        }
    }
    return w;
}

}  // namespace

void ColorifyPass(const Material& m, const Texture& input, Texture& output) {
    const bool linear = m.GetFloat("_linear", 1.f) == 0.f;
    auto load = [&](const Color& c) {
        Vector3 v(c);
        return linear ? Vector3(ToLinear(v.x), ToLinear(v.y), ToLinear(v.z)) : v;
    };
    std::vector<Swap> swaps;
    swaps.push_back({load(m.GetColor("_PatCol", Color(1.f))), load(m.GetColor("_NewColor", Color(1.f))),
                     m.GetFloat("_Range", 0.1f), m.GetFloat("_HueRange", 0.1f)});
    if (m.HasProperty("_PatCol2"))
        swaps.push_back({load(m.GetColor("_PatCol2", Color(1.f))), load(m.GetColor("_NewColor2", Color(1.f))),
                         m.GetFloat("_Range2", 0.1f), m.GetFloat("_HueRange2", 0.1f)});
    const Color multiplier = m.GetColor("_Color", Color(1.f));

    std::vector<std::uint8_t> out(input.Pixels().size());
    const std::uint8_t* src = input.Pixels().data();
    const std::size_t count =
        static_cast<std::size_t>(input.Width()) * static_cast<std::size_t>(input.Height());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = src + i * 4;
        Vector3 c(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f);
        if (linear) c = Vector3(ToLinear(c.x), ToLinear(c.y), ToLinear(c.z));
        Vector3 result = c;
        for (const Swap& s : swaps) {
            // Weighed on the untouched pixel, so the first swap's result cannot trigger the
            // second; where both apply, the second blends over the first.
            const float w = Weight(c, s);
            if (w <= 0.f) continue;
            // The floor keeps a black pattern from dividing by zero.
            const float shade = Luma(c) / std::max(Luma(s.pattern), 1e-3f);
            result = glm::mix(result, glm::clamp(s.replacement * shade, Vector3(0.f), Vector3(1.f)), w);
        }
        result *= Vector3(multiplier);
        if (linear) result = Vector3(ToStored(result.x), ToStored(result.y), ToStored(result.z));
        for (int k = 0; k < 3; ++k)
            out[i * 4 + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(std::clamp(result[k], 0.f, 1.f) * 255.f + 0.5f);
        out[i * 4 + 3] =
            static_cast<std::uint8_t>(std::clamp(p[3] / 255.f * multiplier.a, 0.f, 1.f) * 255.f + 0.5f);
    }
    // Replaced only after the loop, as src still points into the input's pixels.
    output.Pixels() = std::move(out);
}

}  // namespace engine
