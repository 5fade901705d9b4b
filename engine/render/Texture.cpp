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

// A repeatable hash of a few integers in [0, 1): the same plate always gets the same shade.
float Hash01(int a, int b, int c = 0) {
    std::uint32_t h = static_cast<std::uint32_t>(a) * 0x8da6b343u ^ static_cast<std::uint32_t>(b) * 0xd8163841u ^
                      static_cast<std::uint32_t>(c) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65536.f;
}

// Soft wear that tiles with the picture: value noise on a coarse lattice of `cells` a side.
float Wear(int x, int y, int size, int cells) {
    float fx = static_cast<float>(x) * static_cast<float>(cells) / static_cast<float>(size);
    float fy = static_cast<float>(y) * static_cast<float>(cells) / static_cast<float>(size);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    tx = tx * tx * (3.f - 2.f * tx);
    ty = ty * ty * (3.f - 2.f * ty);
    auto at = [&](int i, int j) { return Hash01((i % cells + cells) % cells, (j % cells + cells) % cells, 7); };
    float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

bool Near(int v, int at, int width) {
    return v >= at && v < at + width;
}

}  // namespace

TexturePtr MakeBuiltinTexture(const std::string& name) {
    if (name == "White") {
        return Paint(name, 2, 2, [](int, int, float* o) { o[0] = o[1] = o[2] = o[3] = 1.f; });
    }
    if (name == "RadialFalloff") {
        return Paint(name, 64, 64, [](int x, int y, float* o) {
            float dx = (static_cast<float>(x) + 0.5f) / 32.f - 1.f,
                  dy = (static_cast<float>(y) + 0.5f) / 32.f - 1.f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.f - d, 0.f, 1.f);
            o[0] = o[1] = o[2] = 1.f;
            o[3] = a * a * (3.f - 2.f * a);
        });
    }
    if (name == "Checker") {
        // Large floor tiles with a thin darker seam: reads as a floor without being noisy.
        return Paint(name, 128, 128, [](int x, int y, float* o) {
            bool seam = (x % 64) < 2 || (y % 64) < 2;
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
            float tint = static_cast<float>(next() % 3);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    float k = (dx == 0 && dy == 0) ? 1.f : (big ? 0.35f : 0.f);
                    if (k == 0.f) continue;
                    int x = (cx + dx + 256) % 256, y = (cy + dy + 256) % 256;
                    auto* p = &px[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4];
                    float rgb[3] = {bright * (tint == 2 ? 0.8f : 1.f), bright * 0.95f,
                                    bright * (tint == 1 ? 0.75f : 1.f)};
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>(std::min(255.f, p[c] + rgb[c] * k * 255.f));
                }
        }
        t->MarkChanged();
        return t;
    }
    if (name == "Panels") {
        // Floor plates, two by two a picture: each its own shade, dark seams with a light edge,
        // bolts in the corners, one plate in four a fine tread; soft wear over everything.
        return Paint(name, 256, 256, [](int x, int y, float* o) {
            int px = x / 128, py = y / 128, lx = x % 128, ly = y % 128;
            float v = 0.86f + 0.1f * Hash01(px, py);
            if (px == 1 && py == 0 && (lx / 6 + ly / 6) % 2 == 0 && lx > 10 && lx < 118 && ly > 10 && ly < 118)
                v *= 0.95f;
            bool bolt = false;
            for (int cx : {9, 118})
                for (int cy : {9, 118})
                    bolt |= (lx - cx) * (lx - cx) + (ly - cy) * (ly - cy) <= 5;
            if (bolt) v *= 0.6f;
            if (Near(lx, 2, 1) || Near(ly, 2, 1)) v = std::min(1.f, v + 0.08f);
            if (lx < 2 || ly < 2) v = 0.5f;
            v *= 0.94f + 0.06f * Wear(x, y, 256, 8);
            o[0] = o[1] = o[2] = v;
            o[3] = 1.f;
        });
    }
    if (name == "Grate") {
        // A walkway grating: slots between bars inside a solid frame, bars catching a little light.
        return Paint(name, 128, 128, [](int x, int y, float* o) {
            bool frame = x < 8 || x >= 120 || y < 8 || y >= 120;
            float v;
            if (frame)
                v = (x < 2 || y < 2) ? 0.5f : 0.92f;
            else
                v = (y % 10) < 5 ? 0.45f : (y % 10 == 5 ? 1.f : 0.85f);
            v *= 0.93f + 0.07f * Wear(x, y, 128, 4);
            o[0] = o[1] = o[2] = v;
            o[3] = 1.f;
        });
    }
    if (name == "WallPanels") {
        // A wall's height in one picture: a dark kick plate with a bright trim above it, two tall
        // panels of slightly different shade, and a trim band with rivets under the top.
        return Paint(name, 256, 256, [](int x, int y, float* o) {
            int panel = x / 128, lx = x % 128;
            float v = 0.88f + 0.08f * Hash01(panel, 3);
            if (y < 30) v = 0.62f;
            else if (y < 34) v = 1.f;
            else if (y > 214 && y < 236) v = 0.74f;
            else if (Near(y, 212, 3) || Near(y, 236, 3)) v = 0.98f;
            if (y > 214 && y < 236 && (lx % 32 - 16) * (lx % 32 - 16) + (y - 225) * (y - 225) <= 4) v = 0.5f;
            if (lx < 2) v = 0.5f;
            else if (lx < 3) v = std::min(1.f, v + 0.06f);
            v *= 0.95f + 0.05f * Wear(x, y, 256, 6);
            o[0] = o[1] = o[2] = v;
            o[3] = 1.f;
        });
    }
    if (name == "ScreenLines") {
        // A console's readout: lines of glowing dashes of uneven length on a dark glass, to be
        // scrolled upward (the picture repeats top to bottom).
        return Paint(name, 64, 128, [](int x, int y, float* o) {
            int row = y / 8, inRow = y % 8;
            float v = 0.12f;
            if (inRow >= 2 && inRow < 5 && x >= 6) {
                int words = 1 + static_cast<int>(Hash01(row, 1) * 4.f);
                int end = 14 + static_cast<int>(Hash01(row, 2) * 44.f);
                bool gap = (x / (end / words + 3)) % 5 == 4;
                if (x < end && !gap) v = row % 5 == 0 ? 1.f : 0.7f;
            }
            o[0] = o[1] = o[2] = v;
            o[3] = 1.f;
        });
    }
    if (name == "WindowHaze") {
        // The glow of space at a window's edges: clear in the middle, a soft fog gathering toward
        // the frame (thickest at the sill, where the room's light scatters), unevenly as fog is.
        return Paint(name, 64, 64, [](int x, int y, float* o) {
            float u = (static_cast<float>(x) + 0.5f) / 64.f, v = (static_cast<float>(y) + 0.5f) / 64.f;
            float edge = 2.f * std::min(std::min(u, 1.f - u), std::min(v, 1.f - v));
            float t = std::clamp(edge / 0.6f, 0.f, 1.f);
            float fog = 1.f - t * t * (3.f - 2.f * t);
            float sill = (1.f - v) * (1.f - v) * 0.3f;
            o[0] = o[1] = o[2] = 1.f;
            o[3] = std::clamp(fog * (0.7f + 0.3f * Wear(x, y, 64, 4)) + sill, 0.f, 1.f);
        });
    }
    if (name == "Stripes") {
        return Paint(name, 64, 64, [](int x, int y, float* o) {
            bool dark = ((x + y) / 8) % 2 == 0;
            o[0] = o[1] = o[2] = dark ? 0.15f : 1.f;
            o[3] = 1.f;
        });
    }
    return nullptr;
}

}  // namespace engine
