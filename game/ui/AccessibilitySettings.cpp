/*
 * Builds a settings layer in code and keeps its controls, the stored preferences and the live UI
 * in step. The tags toggle and the size dropdown act at once through their setters, while a key
 * change spans frames: BeginRebind marks an action as pending in rebinding_, Update waits for a
 * key or a cancel, and KeyBindings accepts or refuses the key. rebinding_ is -1 when nothing is
 * pending, and it also decides which row shows the prompt. Awake builds the widgets before
 * subscribing to binding changes, since that callback redraws them, and OnDestroy ends the
 * subscription.
 */
#include "game/ui/AccessibilitySettings.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiSystem.h"
#include "game/player/PlayerTag.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

namespace {

// RefreshKeys compares a row's index with the pending action's enum value, so the order here has
// to follow PlayerAction's numbering, or the prompt shows on the wrong row. kRowLabels runs
// parallel to it.
constexpr PlayerAction kRows[] = {PlayerAction::Kill, PlayerAction::Invisibility, PlayerAction::Hide,
                                  PlayerAction::Use, PlayerAction::Escape};
constexpr const char* kRowLabels[] = {"Kill", "Turn invisible", "Hide", "Use", "Pause"};

// The stored scale's choice: the nearest offered size (a hand-edited 1.3 reads as 125%).
int ChoiceOf(float scale) {
    // The strict comparison keeps the smaller size on a tie: 1.125 lies 0.125 from both 1 and 1.25
    // and gives choice 0. Anything above the largest size, such as 3, gives the last choice.
    int best = 0;
    for (int i = 1; i < int(AccessibilitySettings::kTextScales.size()); ++i)
        if (std::abs(AccessibilitySettings::kTextScales[size_t(i)] - scale) <
            std::abs(AccessibilitySettings::kTextScales[size_t(best)] - scale))
            best = i;
    return best;
}

float StoredScale(World& world) {
    const float s = world.Prefs().GetFloat(AccessibilitySettings::TEXT_SCALE_PATH, 1.f);
    // Infinity, NaN, zero and negative values fall back to 1 before ChoiceOf, where a NaN would
    // make every comparison false.
    return std::isfinite(s) && s > 0.f ? AccessibilitySettings::kTextScales[size_t(ChoiceOf(s))] : 1.f;
}

}  // namespace

void AccessibilitySettings::Register(World& world) {
    world.Types()
        .Register<AccessibilitySettings>("AccessibilitySettings")
        .Method("Show", &AccessibilitySettings::Show)
        .Method("SetTagsShown", &AccessibilitySettings::SetTagsShown)
        .Method("SetTextScale", &AccessibilitySettings::SetTextScale)
        .Method("ResetKeys", &AccessibilitySettings::ResetKeys);
}

void AccessibilitySettings::ApplyStored(World& world) {
    // With no UiSystem registered nothing is applied, and the preference stays as stored.
    if (UiSystem* ui = world.Registry().Get<UiSystem>()) ui->SetTextScale(StoredScale(world));
}

AccessibilitySettings* AccessibilitySettings::AddTo(GameObject& owner, GameObject& panel, const UiPlace& buttonPlace) {
    World& world = owner.GetWorld();
    GameObject* obj = world.CreateObject("Accessibility", &owner.GetTransform());
    auto* section = obj->AddComponent<AccessibilitySettings>();
    // The button sits on another object's panel and may outlive the section, so its callback holds
    // a Ref and tests it instead of keeping a raw pointer.
    Ref<AccessibilitySettings> ref(section);
    MakeButton(panel, "Accessibility", "Accessibility", buttonPlace, [ref] {
        if (AccessibilitySettings* s = ref.Get()) s->Show(true);
    });
    return section;
}

void AccessibilitySettings::Awake() {
    ApplyStored(GetWorld());
    Build();
    if (GameObject* c = _container.Get()) c->SetActive(false);
    // One subscription covers changes made here and elsewhere; its id is kept for OnDestroy.
    bindingsSubscription_ = KeyBindings::Of(GetWorld()).OnChanged.Add([this] { RefreshKeys(); });
}

// The callback captures this, so leaving it subscribed would call into a destroyed section.
void AccessibilitySettings::OnDestroy() { KeyBindings::Of(GetWorld()).OnChanged.Remove(bindingsSubscription_); }

void AccessibilitySettings::Build() {
    World& world = GetWorld();
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Accessibility Canvas", 65);
    GameObject* container = MakeLayer(canvas->GetGameObject(), "Accessibility", Color{0.f, 0.f, 0.f, 0.85f});
    _container = Ref<GameObject>(container);
    GameObject& p = CreatePanel(world, *container, "Panel", Centered(0.f, 0.f, 820.f, 680.f))->GetGameObject();
    MakeText(p, "Caption", "<b>Accessibility</b>", At(Vector2{0.5f, 0.f}, 0.f, 12.f, 600.f, 52.f), 36.f, true);

    Toggle* tags = CreateToggle(world, p, "Tags", "Name tags and shape marks", At(Vector2{0.f, 0.f}, 40.f, 72.f, 600.f, 44.f),
                                PlayerTagOptions::Of(world).Shown());
    tags->onValueChanged.AddListener([this](bool on) { SetTagsShown(on); });
    _tags = Ref<Toggle>(tags);

    Text* size = MakeText(p, "Text Size Label", "Text size", At(Vector2{0.f, 0.f}, 40.f, 128.f, 300.f, 48.f), 24.f);
    size->_alignment = int(TextAnchor::MiddleLeft);
    // The list position is passed to SetTextScale as an index into kTextScales, so these labels
    // must keep that array's order and length.
    Dropdown* scale = CreateDropdown(world, p, "Text Size", At(Vector2{1.f, 0.f}, -40.f, 128.f, 260.f, 48.f),
                                     {"100%", "125%", "150%", "175%"});
    // Set without notifying, so building the section never writes the preference: a stored 1.3
    // shows as 125% but stays 1.3 until the player chooses.
    scale->SetValueWithoutNotify(ChoiceOf(StoredScale(world)));
    scale->onValueChanged.AddListener([this](int i) { SetTextScale(i); });
    _textScale = Ref<Dropdown>(scale);

    MakeText(p, "Keys Caption", "<b>Keys</b>: click one, then press the new key (Esc keeps it)",
             At(Vector2{0.5f, 0.f}, 0.f, 188.f, 740.f, 36.f), 22.f);
    float y = 230.f;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        Text* label = MakeText(p, std::string(kRowLabels[i]) + " Label", kRowLabels[i],
                               At(Vector2{0.f, 0.f}, 40.f, y, 300.f, 44.f), 24.f);
        label->_alignment = int(TextAnchor::MiddleLeft);
        // Copied for each row because the callback runs long after the loop has ended.
        const PlayerAction action = kRows[i];
        _keyButtons[i] = Ref<Button>(MakeButton(p, std::string(kRowLabels[i]) + " Key", "",
                                                At(Vector2{1.f, 0.f}, -40.f, y, 260.f, 44.f),
                                                [this, action] { BeginRebind(action); }));
        y += 50.f;
    }
    // Five rows of 50 starting at 230 leave y at 480, so the message sits at 482 and the gamepad
    // text at 516. Another row pushes both down toward the bottom buttons.
    _message = Ref<Text>(MakeText(p, "Message", "", At(Vector2{0.5f, 0.f}, 0.f, y + 2.f, 740.f, 32.f), 20.f));
    MakeText(p, "Gamepad", "Gamepad: A kill / turn invisible, X use / hide, Start pause, View the on-screen buttons. Menus: d-pad or stick, A choose, B back",
             At(Vector2{0.5f, 0.f}, 0.f, y + 36.f, 760.f, 52.f), 18.f);
    MakeButton(p, "Reset Keys", "Reset keys", At(Vector2{0.f, 1.f}, 40.f, -20.f, 220.f, 56.f), [this] { ResetKeys(); });
    MakeButton(p, "Back", "Back", At(Vector2{0.5f, 1.f}, 0.f, -20.f, 220.f, 56.f), [this] { Show(false); });
    // The key buttons were made with empty labels; this fills them in.
    RefreshKeys();
}

// Rewrites every row from the current bindings, so callers only need to set rebinding_ correctly
// beforehand.
void AccessibilitySettings::RefreshKeys() {
    const KeyBindings& bindings = KeyBindings::Of(GetWorld());
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (Button* b = _keyButtons[i].Get())
            if (Text* label = ButtonLabel(*b))
                label->SetText(int(i) == rebinding_ ? "Press a key..." : KeyName(bindings.Key(kRows[i])));
}

void AccessibilitySettings::Show(bool show) {
    // Closing ends a key change and its notice ("refused", "Keys reset") with the section.
    if (!show) {
        // Update doesn't check whether the section is showing, so a change left pending would take
        // the next key pressed after closing.
        rebinding_ = -1;
        if (Text* m = _message.Get()) m->SetText("");
    }
    if (GameObject* c = _container.Get()) c->SetActive(show);
    RefreshKeys();
}

// Reads the container's own active flag; an inactive parent does not count as hidden here.
bool AccessibilitySettings::Showing() const {
    const GameObject* c = _container.Get();
    return c && c->ActiveSelf();
}

void AccessibilitySettings::SetTagsShown(bool shown) { PlayerTagOptions::Of(GetWorld()).SetShown(GetWorld(), shown); }

void AccessibilitySettings::SetTextScale(int choice) {
    if (choice < 0 || choice >= int(kTextScales.size())) return;
    GetWorld().Prefs().SetFloat(TEXT_SCALE_PATH, kTextScales[size_t(choice)]);
    // Reads back the value just stored, so the size on screen and the one applied at the next
    // start come from the same path.
    ApplyStored(GetWorld());
}

// Choosing a second row while one is waiting simply moves the wait to it; the first action keeps
// its key.
void AccessibilitySettings::BeginRebind(PlayerAction action) {
    rebinding_ = static_cast<int>(action);
    if (Text* m = _message.Get()) m->SetText("");
    RefreshKeys();
}

void AccessibilitySettings::ResetKeys() {
    // Cleared before Reset, so a redraw triggered by the binding change shows key names and not
    // the prompt.
    rebinding_ = -1;
    KeyBindings::Of(GetWorld()).Reset(GetWorld().Prefs());
    if (Text* m = _message.Get()) m->SetText("Keys reset");
}

std::string AccessibilitySettings::Message() const {
    const Text* m = _message.Get();
    return m ? m->_text : std::string();
}

// Takes one key per request: whether it is accepted, refused or cancelled, the wait ends and the
// player must click the row again to retry.
void AccessibilitySettings::Update() {
    if (rebinding_ < 0) return;
    Input& input = Input::Of(GetWorld());
    const auto action = static_cast<PlayerAction>(rebinding_);
    const KeyCode key = input.FirstKeyDown();
    // Cancel wins if the gamepad's East button and a key go down in the same frame. Escape is
    // caught here too, so it can't be assigned to an action this way.
    const bool cancel = key == KeyCode::Escape || input.Gamepad().down[size_t(GamepadButton::East)];
    if (key == KeyCode::None && !cancel) return;
    // Cleared before Rebind because a successful change may redraw the rows through OnChanged;
    // action already holds the copy needed below.
    rebinding_ = -1;
    std::string text;
    if (!cancel) {
        std::string error;
        if (KeyBindings::Of(GetWorld()).Rebind(action, key, GetWorld().Prefs(), error))
            text = std::string(PlayerActionName(action)) + ": " + KeyName(key);
        else
            text = "<color=#ff8a7a>" + KeyName(key) + " refused: " + error + "</color>";
    }
    // On a cancel the text is still empty, which leaves the message line blank.
    if (Text* m = _message.Get()) m->SetText(text);
    // Needed for a cancel or a refusal as well, where the prompt must give way to the old key's
    // name.
    RefreshKeys();
}

}  // namespace game::ui
