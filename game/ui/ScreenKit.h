// What every menu screen builds its widgets with: a canvas that fits the 1280×720 design into any
// window (landscape phone or portrait), a dimmed backdrop, panels, titles and buttons wired to a
// function. Screens build their layout in code when the scene gives them none.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace engine {
class Canvas;
class GameObject;
class Text;
class Button;
}  // namespace engine

namespace game::ui {

// Keeps its canvas's scale the smaller of width and height fits, so a layout drawn for 1280×720
// stays whole on any screen.
class FitCanvas : public engine::Component {
public:
    void LateUpdate() override;
    void Awake() override { LateUpdate(); }
};

inline constexpr float kDesignWidth = 1280.f;
inline constexpr float kDesignHeight = 720.f;

// A canvas under `owner` (so hiding the owner hides the screen), fitted to the screen.
engine::Canvas* MakeScreenCanvas(engine::GameObject& owner, const std::string& name, int sortOrder);
// A full-canvas rectangle, optionally tinted (a backdrop), to group a panel's children.
engine::GameObject* MakeLayer(engine::GameObject& parent, const std::string& name,
                              const engine::Color& tint = engine::Color{0.f, 0.f, 0.f, 0.f});
engine::UiPlace Centered(float x, float y, float w, float h);  // offset from the centre
engine::UiPlace At(engine::Vector2 anchor, float x, float y, float w, float h);
engine::Button* MakeButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                           const engine::UiPlace& place, std::function<void()> onClick);
engine::Text* MakeText(engine::GameObject& parent, const std::string& name, const std::string& text,
                       const engine::UiPlace& place, float size, bool bold = false);
// A button with an icon left of its label; its hover, press and disabled tints take the icon along
// with the button's face (a MultiImageButton).
engine::Button* MakeIconButton(engine::GameObject& parent, const std::string& name, const std::string& label,
                               const std::string& icon, const engine::UiPlace& place, std::function<void()> onClick);
// The label text of a button made above.
engine::Text* ButtonLabel(engine::Button& button);

}  // namespace game::ui
