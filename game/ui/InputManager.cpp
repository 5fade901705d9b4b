/*
 * Keeps the on-screen use and ability buttons and the usage prompt in step with the local player.
 * The hiding-spot events and EnableUseButton store what the prompt and use button should show, and
 * ApplyUseButton pushes that stored state to the widgets, so it can be repeated at a spawn or when
 * the wording changes. The level's spawn event supplies the player; until then Update handles only
 * the prompt panel. One instance per world is registered in Awake, and OnDestroy unsubscribes and
 * gives the touch buttons back lit.
 */
#include "game/ui/InputManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/hiding/DetectHidingSpotEvents.h"
#include "game/match/LevelManager.h"
#include "game/player/KeyBindings.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/TasksManager.h"

namespace game::ui {

// Swaps the default key's name in a prompt for the bound key's. With F bound to G, "Press F to
// hide" matches at 6 between two spaces and becomes "Press G to hide". Only the first such word is
// replaced, and only spaces or the ends of the text count as borders, so "(F)" stays as it is.
std::string PromptWithKey(const std::string& message, engine::KeyCode defaultKey, engine::KeyCode key) {
    if (key == defaultKey || key == engine::KeyCode::None) return message;
    const std::string word = engine::KeyName(defaultKey);
    // An empty word would be found at every position, so a default key without a name leaves the
    // message alone.
    if (word.empty()) return message;
    // The key's word stands alone: "F" in "Press F to hide", never the f of "for".
    for (std::size_t at = message.find(word); at != std::string::npos; at = message.find(word, at + 1)) {
        const bool startsWord = at == 0 || message[at - 1] == ' ';
        const std::size_t end = at + word.size();
        const bool endsWord = end == message.size() || message[end] == ' ';
        if (startsWord && endsWord) return message.substr(0, at) + engine::KeyName(key) + message.substr(end);
    }
    return message;
}

// Passing true restores full alpha, which undoes an earlier dimming; OnDestroy relies on this.
void ShowButtonReady(engine::TouchButton& button, bool ready, float dimAlpha) {
    button._interactable = ready;
    button._disabledAlpha = 1.f;  // the dimming is the colour's own
    button._color.a = ready ? 1.f : dimAlpha;
}

void InputManager::Register(engine::World& world) {
    world.Types()
        .Register<InputManager>("InputManager")
        .Field("_promptPanel", &InputManager::_promptPanel)
        .Field("_usageText", &InputManager::_usageText)
        .Field("_usageDetailText", &InputManager::_usageDetailText)
        .Field("_promptHeights", &InputManager::_promptHeights)
        .Field("_useButtonIcon", &InputManager::_useButtonIcon)
        .Field("_hideButtonIcon", &InputManager::_hideButtonIcon)
        .Field("_hideMessage", &InputManager::_hideMessage)
        .Field("_leaveMessage", &InputManager::_leaveMessage)
        .Field("_useMessage", &InputManager::_useMessage)
        .Field("_crewmateAbilityIcon", &InputManager::_crewmateAbilityIcon)
        .Field("_impostorAbilityIcon", &InputManager::_impostorAbilityIcon)
        .Field("_dimAlpha", &InputManager::_dimAlpha)
        .Field("_useButtonKey", &InputManager::_useButtonKey)
        .Field("_abilityButtonKey", &InputManager::_abilityButtonKey)
        .Method("EnableInput", &InputManager::EnableInput);
}

InputManager* InputManager::Instance(engine::World& world) {
    return world.Registry().Get<InputManager>();
}

// The first instance wins. A later one marks itself before asking to be destroyed, so that its
// Start and OnDestroy leave the registered instance's state and the shared buttons alone.
void InputManager::Awake() {
    engine::World& world = GetWorld();
    if (Instance(world)) {
        duplicate_ = true;
        world.Destroy(this);
        return;
    }
    world.Registry().Set<InputManager>(this);
}

void InputManager::OnDestroy() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    world.Registry().Clear<InputManager>(this);
    // The level and the hiding spots may be gone before this component, so both are held as
    // references and tested before unsubscribing.
    if (auto* level = dynamic_cast<LevelManager*>(level_.Get())) level->OnPlayerSpawned.Remove(spawnSub_);
    if (auto* spots = dynamic_cast<DetectHidingSpotEvents*>(spots_.Get())) {
        spots->OnPlayerEnteredHidingSpotZone.RemoveListener(enterSub_);
        spots->OnPlayerExitedHidingSpotZone.RemoveListener(exitSub_);
    }
    // The touch controls outlive the scene: they leave it lit for the next one.
    if (engine::TouchButton* use = UseButton()) ShowButtonReady(*use, true, _dimAlpha);
    if (engine::TouchButton* ability = AbilityButton()) {
        ShowButtonReady(*ability, true, _dimAlpha);
        // The button may have been hidden for the campaign or for a ghost, and would otherwise
        // stay hidden in the next scene.
        ability->GetGameObject().SetActive(true);
    }
}

void InputManager::Start() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    EnableUseButtonHideIcon(false);
    if (DetectHidingSpotEvents* spots = DetectHidingSpotEvents::Instance(world)) {
        spots_ = spots;
        enterSub_ = spots->OnPlayerEnteredHidingSpotZone.AddListener(
            [this] {
                EnableUseButton(true, false, HideMessage());
                // Has to follow the call above, because EnableUseButton clears this flag.
                hidePrompt_ = true;
            });
        exitSub_ = spots->OnPlayerExitedHidingSpotZone.AddListener([this] { EnableUseButtonHideIcon(false); });
    }
    if (LevelManager* level = LevelManager::Instance(world)) {
        level_ = level;
        spawnSub_ = level->OnPlayerSpawned.Add([this](engine::GameObject& player) { OnPlayerSpawn(player); });
        // A player that spawned before this Start has already missed the event, so it is handled
        // directly.
        if (engine::GameObject* player = level->Player()) OnPlayerSpawn(*player);
    }
}

void InputManager::OnPlayerSpawn(engine::GameObject& player) {
    _ready = true;
    player_ = &player;
    NetworkedPlayer* local = LocalCharacter();
    LevelManager* level = LevelManager::Instance(GetWorld());
    const bool campaign = level && level->GameMode() == gameMode::Campaing;
    // The campaign's crewmate has no role ability: its button stays off the screen.
    if (engine::TouchButton* ability = AbilityButton()) {
        // Also hidden when the spawned object has no NetworkedPlayer, since there is then no role
        // to pick an icon from.
        ability->GetGameObject().SetActive(!campaign && local);
        if (local)
            ability->SetNeutralSprite(local->Type() == playerType::Imposter ? _impostorAbilityIcon
                                                                            : _crewmateAbilityIcon);
    }
    ApplyUseButton();
}

NetworkedPlayer* InputManager::LocalCharacter() const {
    engine::GameObject* player = player_.Get();
    return player ? player->GetComponent<NetworkedPlayer>() : nullptr;
}

engine::TouchButton* InputManager::ButtonFor(engine::KeyCode key) const {
    // Hidden buttons (the campaign's ability button) are found too: the kit lists running ones.
    engine::TouchControlRig* rig = engine::TouchKit::Of(GetWorld()).ActiveRig();
    if (rig) {
        std::vector<engine::TouchButton*> buttons;
        rig->GetGameObject().GetComponentsInChildren<engine::TouchButton>(buttons, true);
        for (engine::TouchButton* b : buttons)
            if (b->Key() == key) return b;
    }
    // Used when there is no active rig or none of its buttons has the key. Callers must expect
    // null when this finds nothing either.
    for (const auto& ref : engine::TouchKit::Of(GetWorld()).Buttons())
        if (ref && ref->Key() == key) return ref.Get();
    return nullptr;
}

engine::TouchButton* InputManager::UseButton() const {
    return ButtonFor(_useButtonKey);
}
engine::TouchButton* InputManager::AbilityButton() const {
    return ButtonFor(_abilityButtonKey);
}

// The wording follows whether the player is hidden at the moment of the call, so Update can
// compare the result with usage_ to notice a change. Without a player the default keys and the
// hide wording are used.
std::string InputManager::HideMessage() const {
    NetworkedPlayer* local = LocalCharacter();
    const CommandKeys keys = local ? local->Keys() : CommandKeys{};
    return PromptWithKey(local && local->Hiden() ? _leaveMessage : _hideMessage, keys.hide,
                         KeyBindings::Of(GetWorld()).Key(PlayerAction::Hide, keys));
}

std::string InputManager::UseMessage() const {
    NetworkedPlayer* local = LocalCharacter();
    const CommandKeys keys = local ? local->Keys() : CommandKeys{};
    return PromptWithKey(_useMessage, keys.use, KeyBindings::Of(GetWorld()).Key(PlayerAction::Use, keys));
}

void InputManager::EnableUseButton(bool enable, bool useIcon, const std::string& message, const std::string& detail) {
    useEnabled_ = enable;
    useIcon_ = useIcon;
    usage_ = message;
    hidePrompt_ = false;
    detail_ = detail;
    ApplyUseButton();
}

void InputManager::ApplyUseButton() {
    if (engine::TouchButton* use = UseButton()) {
        use->SetNeutralSprite(useIcon_ ? _useButtonIcon : _hideButtonIcon);
        ShowButtonReady(*use, useEnabled_, _dimAlpha);
    }
    if (engine::Text* text = _usageText.Get()) text->SetText(usage_);
    if (engine::Text* text = _usageDetailText.Get()) {
        text->SetText(detail_);
        text->GetGameObject().SetActive(!detail_.empty());
    }
    if (engine::GameObject* panel = _promptPanel.Get()) {
        panel->SetActive(!usage_.empty() && !LocalStationOpen(GetWorld()));
        if (auto* rect = panel->GetComponent<engine::RectTransform>())
            rect->_sizeDelta.y = detail_.empty() ? _promptHeights.x : _promptHeights.y;
    }
}

// The rig is remembered so that a later call can still show it when the kit reports no active one.
void InputManager::EnableInput(bool enable) {
    engine::TouchKit& kit = engine::TouchKit::Of(GetWorld());
    if (engine::TouchControlRig* rig = kit.ActiveRig()) hiddenRig_ = rig;
    if (auto* rig = dynamic_cast<engine::TouchControlRig*>(hiddenRig_.Get())) rig->Show(enable);
}

// Gives the share of the ability that is ready, where 1 means usable. With CurrentTime 5 and Time
// 20, a cooldown gives 1 - 0.25 = 0.75. A timer of length zero counts as run out, which avoids the
// division and makes a cooldown read as ready.
float InputManager::GetCooldown() const {
    NetworkedPlayer* local = LocalCharacter();
    if (!local) return 0.f;
    auto part = [](const Kelvane::Utilities::Timer& t) { return t.Time() > 0.f ? t.CurrentTime() / t.Time() : 0.f; };
    if (local->Type() == playerType::Imposter) return 1.f - part(local->AttackCooldown());
    // While invisible the bar runs down from full; then it fills again with the cooldown.
    if (local->IsInvisible()) return part(local->InvisibleDuration());
    return 1.f - part(local->InvisibleCooldown());
}

bool LocalStationOpen(engine::World& world) {
    TasksManager* tasks = TasksManager::Instance(world);
    return tasks && tasks->CurrentTask();
}

void InputManager::Update() {
    // The open station's view is the player's whole screen: no prompt over it.
    if (engine::GameObject* panel = _promptPanel.Get()) {
        const bool show = !usage_.empty() && !LocalStationOpen(GetWorld());
        if (panel->ActiveSelf() != show) panel->SetActive(show);
    }
    // The panel check above stands before this test so that a prompt is still hidden or shown when
    // no player has spawned.
    if (!_ready) return;
    // Hiding or coming out turns the spot's prompt round ("hide" / "leave").
    if (hidePrompt_)
        if (std::string prompt = HideMessage(); prompt != usage_) {
            // Written directly and not through EnableUseButton, which would clear hidePrompt_ and
            // stop the prompt from following the next change.
            usage_ = prompt;
            ApplyUseButton();
        }
    LevelManager* level = LevelManager::Instance(GetWorld());
    // OnPlayerSpawn hid the ability button for the campaign; without this return the code below
    // would switch it on again for a living crewmate.
    if (level && level->GameMode() == gameMode::Campaing) return;
    NetworkedPlayer* local = LocalCharacter();
    // The impostor's ability is the kill: its button follows the kill test (KillButon).
    if (!local || local->Type() == playerType::Imposter) return;
    if (engine::TouchButton* ability = AbilityButton()) {
        // A ghost has no invisibility to use: its button leaves the screen.
        const bool ghost = local->Dead();
        // The button should be active exactly when the player is not a ghost, so equal values mean
        // it is in the wrong state: active with a ghost, or hidden with a living player.
        if (ability->GetGameObject().ActiveSelf() == ghost) ability->GetGameObject().SetActive(!ghost);
        if (!ghost) ShowButtonReady(*ability, GetCooldown() >= 1.f, _dimAlpha);
    }
}

}  // namespace game::ui
