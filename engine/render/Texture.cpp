/*
 * Creates textures and paints the built-in pictures in code. MakeBuiltinTexture picks a picture by
 * name and gives Paint a function that computes one pixel at a time; the star picture then adds
 * its stars on top of a plain background.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Sizes below 1 are raised to 1, so a texture never has an empty side.
Texture::Texture(std::string name, int width, int height)
    : name_(std::move(name)), width_(std::max(1, width)), height_(std::max(1, height)) {}

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string name)
    : Texture(std::move(name), width, height), depthBits_(depthBits) {}

namespace {

// Calls pixel for each position, top row first. The function must set all four values, since the
// array starts uninitialised. Values are clamped to 0..1 and rounded to bytes: 0.62 becomes 158.
TexturePtr Paint(const std::string& name, int w, int h, auto&& pixel) {
    auto t = std::make_shared<Texture>(name, w, h);
    auto& px = t->Pixels();
    px.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float rgba[4];
            pixel(x, y, rgba);
            for (int c = 0; c < 4; ++c)
                px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                   static_cast<size_t>(c)] =
                    static_cast<std::uint8_t>(std::clamp(rgba[c], 0.f, 1.f) * 255.f + 0.5f);
        }
    return t;
}

}  // namespace

TexturePtr MakeBuiltinTexture(const std::string& name) {
    if (name == "White") {
        return Paint(name, 2, 2, [](int, int, float* o) { o[0] = o[1] = o[2] = o[3] = 1.f; });
    }
    if (name == "RadialFalloff") {
        return Paint(name, 64, 64, [](int x, int y, float* o) {
            // Maps pixel centres to -1..1, so column 0 lies at about -0.984 and column 63 at
            // 0.984, and the disc is symmetric.
            float dx = (static_cast<float>(x) + 0.5f) / 32.f - 1.f,
                  dy = (static_cast<float>(y) + 0.5f) / 32.f - 1.f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.f - d, 0.f, 1.f);
            o[0] = o[1] = o[2] = 1.f;
            // Smooths the fade at both ends: halfway out alpha is 0.5, at three quarters about
            // 0.16. It is zero from radius 1 on, corners included, so the square's edge does not
            // show.
            o[3] = a * a * (3.f - 2.f * a);
        });
    }
    if (name == "Checker") {
        // Large floor tiles with a thin darker seam: reads as a floor without being noisy.
        return Paint(name, 128, 128, [](int x, int y, float* o) {
            bool seam = (x % 64) < 2 || (y % 64) < 2;
            // Two tiles fit along each side, so the alternation carries on when the picture is
            // repeated.
            bool alt = ((x / 64) + (y / 64)) % 2 == 0;
            float v = seam ? 0.62f : (alt ? 1.f : 0.9f);
            o[0] = o[1] = o[2] = v;
            o[3] = 1.f;
        });
    }
    if (name == "Stars") {
        // Sparse stars of a few sizes and tints on deep blue-black; tiles without a visible seam.
        auto t = Paint(name, 256, 256, [](int, int, float* o) {
            o[0] = 0.02f;
            o[1] = 0.025f;
            o[2] = 0.06f;
            o[3] = 1.f;
        });
        auto& px = t->Pixels();
        // A fixed seed gives the same sky on every run. It must not be zero, because these shifts
        // and xors would then return zero forever. The order of the next() calls below also shapes
        // the picture.
        std::uint32_t h = 0x9e3779b9u;
        auto next = [&h] {
            h ^= h << 13;
            h ^= h >> 17;
            h ^= h << 5;
            return h;
        };
        for (int i = 0; i < 180; ++i) {
            int cx = static_cast<int>(next() % 256), cy = static_cast<int>(next() % 256);
            float bright = 0.35f + 0.65f * static_cast<float>(next() % 1000) / 1000.f;
            bool big = next() % 9 == 0;
            // Tint 1 lowers blue for a warm star, 2 lowers red for a cool one, and 0 leaves both.
            float tint = static_cast<float>(next() % 3);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Small stars light one pixel; big ones, about one in nine, also light their
                    // eight neighbours at 0.35.
                    float k = (dx == 0 && dy == 0) ? 1.f : (big ? 0.35f : 0.f);
                    if (k == 0.f) continue;
                    // Wraps glow across the edges so the picture tiles. Adding 256 keeps the
                    // remainder from going negative: cx 0 with dx -1 gives 255.
                    int x = (cx + dx + 256) % 256, y = (cy + dy + 256) % 256;
                    auto* p = &px[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4];
                    float rgb[3] = {bright * (tint == 2 ? 0.8f : 1.f), bright * 0.95f,
                                    bright * (tint == 1 ? 0.75f : 1.f)};
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>(std::min(255.f, p[c] + rgb[c] * k * 255.f));
                }
        }
        // The pixels were edited after Paint, so the version is raised for any copy made from
        // them.
        t->MarkChanged();
        return t;
    }
    if (name == "Stripes") {
        return Paint(name, 64, 64, [](int x, int y, float* o) {
            // Pixels with equal x + y share a shade, which makes diagonal bands 8 pixels wide
            // along a row. A light and dark pair spans 16, which divides 64, so the pattern
            // repeats without a break.
            bool dark = ((x + y) / 8) % 2 == 0;
            o[0] = o[1] = o[2] = dark ? 0.15f : 1.f;
            o[3] = 1.f;
        });
    }
    return nullptr;
}

}  // namespace engine
