/*
 * Keeps a sliding window of samples and redraws the bars whenever it changes. Push and Clear edit
 * the window and call Redraw, which builds the bars on first use, takes the shares from Heights
 * and resizes the existing bars. The scale follows the window, so the bars grow again once a large
 * sample drops out.
 */
#include "game/ui/TrafficGraph.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void TrafficGraph::Build() {
    auto* rect = GetComponent<RectTransform>();
    // Existing bars end the build here, so changing _samples, the colour or the rectangle's width
    // later does not alter them.
    if (!rect || !bars_.empty()) return;
    const Vector2 size = rect->SizeDelta();
    // A 300 wide rectangle with 30 samples gives 10 per bar, drawn 8 wide with a gap of 2.
    const float width = size.x / float(std::max(1, _samples));
    for (int i = 0; i < _samples; ++i) {
        GameObject* bar = GetWorld().CreateObject("Bar " + std::to_string(i), &GetTransform());
        bar->SetLayer(GetGameObject().Layer());
        // Anchored at the bottom: the height grows upwards.
        bar->AddComponent<RectTransform>()->Place(Vector2{0.f, 1.f}, Vector2{float(i) * width, 0.f},
                                                  Vector2{std::max(1.f, width - 2.f), 0.f});
        auto* img = bar->AddComponent<Image>();
        img->_color = _barColor;
        img->_raycastTarget = false;
        bars_.emplace_back(img);
    }
    label_ = Ref<Text>(MakeText(GetGameObject(), "Caption", "", At(Vector2{0.f, 0.f}, 4.f, 2.f, size.x, 22.f), 16.f));
    if (Text* t = label_.Get()) t->_alignment = int(TextAnchor::UpperLeft);
}

void TrafficGraph::Push(double value) {
    // Negative values count as 0, and so does NaN, because std::max keeps its first argument when
    // the comparison fails.
    values_.push_back(std::max(0.0, value));
    while (int(values_.size()) > _samples) values_.pop_front();
    Redraw();
}

void TrafficGraph::Clear() {
    values_.clear();
    Redraw();
}

std::vector<float> TrafficGraph::Heights() const {
    const double top = values_.empty() ? 0.0 : *std::max_element(values_.begin(), values_.end());
    std::vector<float> out;
    // When all samples are 0 the shares are 0 too, which avoids dividing by zero.
    for (double v : values_) out.push_back(top > 0.0 ? float(v / top) : 0.f);
    return out;
}

void TrafficGraph::Redraw() {
    Build();
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    const float height = rect->SizeDelta().y - 24.f;  // under the caption
    const std::vector<float> shares = Heights();
    // The newest sample is the rightmost bar.
    const size_t offset = bars_.size() - std::min(bars_.size(), shares.size());
    // With 30 bars and 10 samples the offset is 20: bars 0 to 19 get no height and bar 20 shows
    // the oldest sample.
    for (size_t i = 0; i < bars_.size(); ++i) {
        auto* bar = bars_[i].Get();
        if (!bar) continue;
        const float share = i >= offset ? shares[i - offset] : 0.f;
        auto* r = bar->GetComponent<RectTransform>();
        // Only the height changes. In a 124 high rectangle 100 is left for the bars, so a share of
        // 0.5 gives 50.
        r->SetSizeDelta(Vector2{r->SizeDelta().x, std::round(share * height)});
    }
    if (Text* t = label_.Get()) {
        const double top = values_.empty() ? 0.0 : *std::max_element(values_.begin(), values_.end());
        t->SetText(_caption + " (top " + std::to_string((long long)top) + ")");
    }
}

}  // namespace game::ui
