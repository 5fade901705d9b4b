/*
 * Keeps the views of the current frame in a list and answers pixel reads with one flat colour,
 * taken from the latest screen view that cleared to a colour.
 */
#include "engine/render/NullBackend.h"

#include <algorithm>

namespace engine {

void NullBackend::BeginFrame(int, int) {
    views_.clear();
}

void NullBackend::DrawView(const CameraView& view, const SceneLighting&, const std::vector<DrawItem>& items) {
    views_.push_back({view, items});
    // Views into a target texture don't touch the screen's colour, which also carries over between
    // frames.
    if (!view.target && view.clear == CameraClearFlags::Color) clear_ = view.clearColor;
}

bool NullBackend::BeginOffscreen(int width, int height) {
    offW_ = width;
    offH_ = height;
    return true;
}

void NullBackend::Fill(int width, int height, std::vector<std::uint8_t>& rgba) const {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::uint8_t c[4];
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<std::uint8_t>(std::clamp(clear_[i], 0.f, 1.f) * 255.f + 0.5f);
    c[3] = 255;
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(c, c + 4, rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

bool NullBackend::ReadOffscreen(std::vector<std::uint8_t>& rgba) {
    if (offW_ <= 0 || offH_ <= 0) return false;
    Fill(offW_, offH_, rgba);
    // Ends the offscreen picture; another read fails until BeginOffscreen is called again.
    offW_ = offH_ = 0;
    return true;
}

bool NullBackend::ReadScreen(int width, int height, std::vector<std::uint8_t>& rgba) {
    Fill(width, height, rgba);
    return true;
}

}  // namespace engine
