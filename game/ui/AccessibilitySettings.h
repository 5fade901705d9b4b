// The settings menu's accessibility section: name tags and shape marks on or off, the text size,
// the keyboard keys of the player's actions (rebound by pressing the new key, kept in the
// preferences) and what the gamepad's buttons do. The stored choices apply as the section
// wakes, so the text size holds from the first menu on.
#pragma once

#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UiFactory.h"
#include "game/player/KeyBindings.h"

namespace engine {
class Button;
class Dropdown;
class GameObject;
class Text;
class Toggle;
class World;
}  // namespace engine

namespace game::ui {

class AccessibilitySettings : public engine::Component {
public:
    static constexpr const char* TEXT_SCALE_PATH = "TextScale";
    // The text sizes offered, as scales of the design size.
    static constexpr std::array<float, 4> kTextScales{1.f, 1.25f, 1.5f, 1.75f};

    static void Register(engine::World& world);
    // Builds the section under `owner` and a button opening it on `panel` (the settings panel).
    static AccessibilitySettings* AddTo(engine::GameObject& owner, engine::GameObject& panel,
                                        const engine::UiPlace& buttonPlace);
    // Puts the stored text size on the world's UI (1 when none or a bad one is stored).
    static void ApplyStored(engine::World& world);

    void Show(bool show);
    bool Showing() const;
    void SetTagsShown(bool shown);
    void SetTextScale(int choice);
    // The next key pressed becomes the action's key (Escape keeps the old one).
    void BeginRebind(PlayerAction action);
    bool Rebinding() const { return rebinding_ >= 0; }
    void ResetKeys();
    // The refusal or confirmation under the key rows.
    std::string Message() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void RefreshKeys();
    engine::Ref<engine::GameObject> _container;
    engine::Ref<engine::Toggle> _tags;
    engine::Ref<engine::Dropdown> _textScale;
    std::array<engine::Ref<engine::Button>, kPlayerActionCount> _keyButtons;
    engine::Ref<engine::Text> _message;
    int rebinding_ = -1;
    engine::SubscriptionId bindingsSubscription_ = 0;
};

}  // namespace game::ui
