// The local player's controls on the HUD: the use button, which offers "hide" in a hiding spot's
// zone and "activate" at a station the player can use, with its prompt panel; the role's ability
// button, dimmed until the ability is ready; and the touch controls shown or hidden while a
// station is open. The buttons are the touch kit's on-screen controls (found by their keys); the
// prompt names the key the player bound, so a rebound key reads as it is pressed.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"

namespace engine {
class GameObject;
class Image;
class Text;
class TouchButton;
class World;
}  // namespace engine

namespace game {
class NetworkedPlayer;
}

namespace game::ui {

// `message` with its key word (the default key's name standing alone, "F" in "Press F to hide")
// replaced by the name of the key in force; unchanged when the keys are the same or the word is
// not in it.
std::string PromptWithKey(const std::string& message, engine::KeyCode defaultKey, engine::KeyCode key);

// The local player has a station open (its view takes the screen).
bool LocalStationOpen(engine::World& world);

// The look of a control that is not ready: drawn at this opacity and not pressable.
void ShowButtonReady(engine::TouchButton& button, bool ready, float dimAlpha);

class InputManager : public engine::Component {
public:
    static void Register(engine::World& world);
    static InputManager* Instance(engine::World& world);

    // ---- the use button ----
    // Lit (enable) or greyed, with the use (useIcon) or hide icon, and its prompt; `detail` is the
    // prompt's second line (the station's name).
    void EnableUseButton(bool enable, bool useIcon, const std::string& message, const std::string& detail = {});
    void EnableUseButtonHideIcon(bool enable) { EnableUseButton(enable, false, ""); }
    void EnableUseButtonHideIcon(bool enable, const std::string& message) { EnableUseButton(enable, false, message); }
    bool UseButtonEnabled() const { return useEnabled_; }
    // The prompts with the bound key's name in them.
    std::string HideMessage() const;
    std::string UseMessage() const;
    const std::string& UsageText() const { return usage_; }

    // Shows or hides the touch controls (hidden while a station is open).
    void EnableInput(bool enable);

    // The role's ability readiness: 1 and above once the cooldown is over (see the .cpp).
    float GetCooldown() const;
    bool Ready() const { return _ready; }

    // The on-screen buttons this HUD drives (null when the touch kit has none).
    engine::TouchButton* UseButton() const;
    engine::TouchButton* AbilityButton() const;
    // The local character, once spawned.
    NetworkedPlayer* LocalCharacter() const;

    // ---- scene values ----
    engine::Ref<engine::GameObject> _promptPanel;
    engine::Ref<engine::Text> _usageText;
    engine::Ref<engine::Text> _usageDetailText;
    // The prompt panel's height with one line (hide) and with the station's name under it.
    engine::Vector2 _promptHeights{56.f, 92.f};
    std::string _useButtonIcon = "Use";
    std::string _hideButtonIcon = "Hide";
    std::string _hideMessage = "Press F to hide";
    // The same key takes a hidden player back out: the prompt says so while it hides.
    std::string _leaveMessage = "Press F to leave";
    std::string _useMessage = "Press F to activate";
    // The icons the ability button wears for each role.
    std::string _crewmateAbilityIcon = "Invisible";
    std::string _impostorAbilityIcon = "Kill";
    float _dimAlpha = 0.1f;
    engine::KeyCode _useButtonKey = engine::KeyCode::F;
    engine::KeyCode _abilityButtonKey = engine::KeyCode::Space;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnPlayerSpawn(engine::GameObject& player);
    engine::TouchButton* ButtonFor(engine::KeyCode key) const;
    void ApplyUseButton();
    bool _ready = false;
    bool duplicate_ = false;
    bool useEnabled_ = false;
    bool useIcon_ = false;
    std::string usage_;
    bool hidePrompt_ = false;  // the prompt is the hiding spot's (hide, or leave while hidden)
    std::string detail_;
    engine::Ref<engine::GameObject> player_;
    engine::Ref<engine::Component> level_;
    engine::SubscriptionId spawnSub_ = 0;
    engine::Ref<engine::Component> spots_;
    engine::Ref<engine::Component> hiddenRig_;
    engine::SubscriptionId enterSub_ = 0, exitSub_ = 0;
};

}  // namespace game::ui
