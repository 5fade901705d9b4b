// The main menu's store: the hat shop and the colour shop on two tabs, the character preview
// (drawn by its own camera into a picture on the screen) wearing the choice or trying a locked
// hat on, the coins, the buy button with its "not enough coins" note, and the free-coins video.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace engine {
class Camera;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace game {
class ColorsShop;
class HatsShop;
class PlayerSkinner;
}  // namespace game

namespace game::ui {

class StoreScreen : public engine::Component {
public:
    // Builds the store's widgets into `layer` (a full-screen layer of the main menu); `back`
    // returns to the title.
    static StoreScreen* Build(engine::GameObject& layer, std::function<void()> back);

    // The preview body sits far below the station with a camera of its own, on a layer the
    // other cameras do not draw.
    static constexpr int kPreviewLayer = 20;

    enum class Tab { Hats = 0, Colors = 1 };
    void ShowTab(Tab tab);
    Tab CurrentTab() const { return tab_; }

    HatsShop* Hats() const { return hats_.Get(); }
    ColorsShop* Colors() const { return colors_.Get(); }
    PlayerSkinner* Preview() const { return preview_.Get(); }
    engine::Text* Message() const { return message_.Get(); }

    // Each opening of the store dresses the preview in the saved look (a body from a template
    // waits to be dressed).
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    void BuildPreview(engine::GameObject& panel);
    void ShowMessage(const std::string& text);

    Tab tab_ = Tab::Hats;
    engine::Ref<HatsShop> hats_;
    engine::Ref<ColorsShop> colors_;
    engine::Ref<engine::GameObject> hatsPanel_, colorsPanel_;
    engine::Ref<engine::Text> coins_, message_;
    engine::Ref<engine::Image> picture_, hatsTab_, colorsTab_;
    engine::Ref<engine::Camera> camera_;
    engine::Ref<PlayerSkinner> preview_;
    engine::Ref<engine::GameObject> turntable_, body_;
    engine::RenderTexturePtr target_;
    float messageLeft_ = 0.f;
};

}  // namespace game::ui
