// A small bar graph for the debug window: the last N samples of one figure (messages or bytes a
// second), newest on the right, each bar's height its share of the largest sample shown.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game::ui {

class TrafficGraph : public engine::Component {
public:
    int _samples = 30;
    engine::Color _barColor{0.35f, 0.8f, 1.f, 1.f};
    std::string _caption;

    // Builds the bars inside this object's rectangle (its RectTransform) on first use.
    void Push(double value);
    void Clear();
    const std::deque<double>& Samples() const { return values_; }
    // The bar heights as shares (0 … 1) of the largest sample, oldest first.
    std::vector<float> Heights() const;

private:
    void Build();
    void Redraw();
    std::deque<double> values_;
    std::vector<engine::Ref<engine::Image>> bars_;
    engine::Ref<engine::Text> label_;
};

}  // namespace game::ui
