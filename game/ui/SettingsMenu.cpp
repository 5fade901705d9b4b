/*
 * Runs the settings panel: it builds the widgets when none are wired, fills them from the stored
 * preferences, and passes each change on to the audio, display, nickname or render settings. Awake
 * builds first and then calls Init, which loads the values once, whichever of Awake, Instance or
 * Show reaches it first. After that the widgets' listeners drive the Toggle and Set methods.
 * Changes other than resolution and frame rate also raise OnSettingsChanged, so listeners can read
 * the new state.
 */
#include "game/ui/SettingsMenu.h"

#include "engine/core/World.h"
#include "engine/render/RenderQuality.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/ScrollWidgets.h"
#include "game/network/PlayerNickname.h"
#include "game/runtime/GameSettingsManager.h"
#include "game/runtime/MusicManager.h"
#include "game/ui/AccessibilitySettings.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

namespace {

// Keeps the order of the choices, because a dropdown's index is passed to the display manager
// unchanged.
template <class Choice>
std::vector<std::string> ChoiceNames(const std::vector<Choice>& choices) {
    std::vector<std::string> names;
    names.reserve(choices.size());
    for (const Choice& c : choices)
        names.push_back(c.Name());
    return names;
}

}  // namespace

// The strings are lookup names of their own: renaming a C++ member does not change them. The Set
// methods are not listed, since Build and Init connect them in code.
void SettingsMenu::Register(World& world) {
    world.Types()
        .Register<SettingsMenu>("SettingsMenu")
        .Field("SFXVolume", &SettingsMenu::SFXVolume)
        .Field("MusicVolume", &SettingsMenu::MusicVolume)
        .Field("LookSensitivity", &SettingsMenu::LookSensitivity)
        .Field("_resolution", &SettingsMenu::_resolution)
        .Field("_fps", &SettingsMenu::_fps)
        .Field("_nickname", &SettingsMenu::_nickname)
        .Field("_nicknameNote", &SettingsMenu::_nicknameNote)
        .Field("_container", &SettingsMenu::_container)
        .Field("_sensitivityMultiplier", &SettingsMenu::_sensitivityMultiplier)
        .Method("ToggleSFX", &SettingsMenu::ToggleSFX)
        .Method("ToggleMusic", &SettingsMenu::ToggleMusic)
        .Method("ToggleSensitivity", &SettingsMenu::ToggleSensitivity)
        .Method("Show", &SettingsMenu::Show);
    AccessibilitySettings::Register(world);
}

// Falls back to a search of the world until Init has registered a menu; later calls find it in the
// registry. Returns null when there is no menu, so callers must check. Calling Init here makes the
// stored look sensitivity available without waiting for the menu to be opened.
SettingsMenu* SettingsMenu::Instance(World& world) {
    SettingsMenu* menu = world.Registry().Get<SettingsMenu>();
    if (!menu) {
        std::vector<SettingsMenu*> found = world.FindObjectsOfType<SettingsMenu>(true);
        if (found.empty()) return nullptr;
        menu = found.front();
    }
    menu->Init();
    return menu;
}

void SettingsMenu::Awake() {
    // Build must come before Init, which fills the widgets through the references Build sets. A
    // container that is already wired keeps its own layout.
    if (!_container) Build();
    if (GameObject* c = _container.Get()) c->SetActive(false);
    Init();
}

void SettingsMenu::Build() {
    World& world = GetWorld();
    // Sorted below the save notice's canvas, which uses 110, so a notice stays readable over the
    // open settings.
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Settings Canvas", 60);
    GameObject* container = MakeLayer(canvas->GetGameObject(), "Settings", Color{0.f, 0.f, 0.f, 0.6f});
    // Only this layer is switched on and off. The menu's own object stays active while the panel
    // is closed, and so does its registration.
    _container = Ref<GameObject>(container);
    GameObject& p = CreatePanel(world, *container, "Panel", Centered(0.f, 0.f, 760.f, 668.f))->GetGameObject();
    MakeText(p, "Caption", "<b>Settings</b>", At(Vector2{0.5f, 0.f}, 0.f, 16.f, 600.f, 56.f), 40.f, true);
    Text* nick = MakeText(p, "Nickname Label", "Nickname", At(Vector2{0.f, 0.f}, 40.f, 80.f, 260.f, 56.f), 26.f);
    nick->_alignment = int(TextAnchor::MiddleLeft);
    InputField* field = CreateInputField(world, p, "Nickname", At(Vector2{1.f, 0.f}, -40.f, 80.f, 400.f, 56.f), "Nickname");
    field->_characterLimit = kNicknameCharacters;
    field->onEndEdit.AddListener([this](std::string typed) { SetNickname(typed); });
    _nickname = Ref<InputField>(field);
    // Sits in the gap between the nickname field, which ends at 80 + 56 = 136, and the first bar
    // at 166.
    Text* note = MakeText(p, "Nickname Note", "", At(Vector2{1.f, 0.f}, -40.f, 136.f, 400.f, 28.f), 18.f);
    note->_alignment = int(TextAnchor::MiddleLeft);
    _nicknameNote = Ref<Text>(note);
    // Ties each bar's label to the reference it is stored in and the method its changes go to, so
    // one loop can build all the rows.
    struct Row {
        const char* label;
        Ref<VolumeBar>* bar;
        void (SettingsMenu::*apply)(float);
    } rows[] = {{"Music", &MusicVolume, &SettingsMenu::ToggleMusic},
                {"Effects", &SFXVolume, &SettingsMenu::ToggleSFX},
                {"Look sensitivity", &LookSensitivity, &SettingsMenu::ToggleSensitivity}};
    // Each row is 56 high and steps by 68. The bars sit at 166, 234 and 302, the dropdowns at 370
    // and 438, and the switches at 506, ending at 562. The Back button starts at 668 - 24 - 64 =
    // 580, so another row needs a taller panel.
    float y = 166.f;
    for (const Row& row : rows) {
        Text* label = MakeText(p, std::string(row.label) + " Label", row.label, At(Vector2{0.f, 0.f}, 40.f, y, 260.f, 56.f), 26.f);
        label->_alignment = int(TextAnchor::MiddleLeft);
        VolumeBar* bar = CreateVolumeBar(world, p, std::string(row.label) + " Bar",
                                         At(Vector2{1.f, 0.f}, -40.f, y, 400.f, 56.f), 1.f);
        // Copied out for the listener to capture by value, since the rows array is gone once Build
        // returns.
        auto apply = row.apply;
        // Connected after the bar is created at 1, so that starting value does not reach the
        // handler. For the sensitivity it would overwrite the stored preference before Init has
        // read it.
        bar->_slider->onValueChanged.AddListener([this, apply](float v) { (this->*apply)(v); });
        *row.bar = Ref<VolumeBar>(bar);
        y += 68.f;
    }
    Text* res = MakeText(p, "Resolution Label", "Resolution", At(Vector2{0.f, 0.f}, 40.f, y, 260.f, 56.f), 26.f);
    res->_alignment = int(TextAnchor::MiddleLeft);
    // Left without options here; Init fills both dropdowns and connects them once it has found the
    // display manager.
    _resolution = Ref<Dropdown>(CreateDropdown(world, p, "Resolution", At(Vector2{1.f, 0.f}, -40.f, y, 400.f, 56.f), {}));
    y += 68.f;
    Text* fps = MakeText(p, "Fps Label", "Frame rate", At(Vector2{0.f, 0.f}, 40.f, y, 260.f, 56.f), 26.f);
    fps->_alignment = int(TextAnchor::MiddleLeft);
    _fps = Ref<Dropdown>(CreateDropdown(world, p, "Fps", At(Vector2{1.f, 0.f}, -40.f, y, 400.f, 56.f), {}));
    y += 68.f;
    // The picture's cost: a slow machine keeps pace with both off.
    Preferences& prefs = world.Prefs();
    // The switches take their stored state at creation and get their listeners afterwards, so Init
    // has nothing to load for them.
    Toggle* shadows = CreateToggle(world, p, "Shadows", "Shadows", At(Vector2{0.f, 0.f}, 40.f, y, 320.f, 56.f),
                                   RenderQuality::Shadows(prefs) == ShadowQuality::Map);
    shadows->onValueChanged.AddListener([this](bool on) { SetShadows(on); });
    _shadows = Ref<Toggle>(shadows);
    Toggle* effects = CreateToggle(world, p, "Detail Effects", "Detail effects",
                                   At(Vector2{1.f, 0.f}, -40.f, y, 320.f, 56.f), RenderQuality::Effects(prefs));
    effects->onValueChanged.AddListener([this](bool on) { SetEffects(on); });
    _effects = Ref<Toggle>(effects);
    MakeButton(p, "Back", "Back", At(Vector2{0.5f, 1.f}, 0.f, -24.f, 240.f, 64.f), [this] { Show(false); });
    // This place covers 24 to 244 of the 760 wide panel, just left of the Back button, which runs
    // from 260 to 500.
    AccessibilitySettings::AddTo(GetGameObject(), p, At(Vector2{0.f, 1.f}, 24.f, -24.f, 220.f, 64.f));
}

void SettingsMenu::Init() {
    if (_init) return;
    // Set before any value is loaded: a bar's notification raises OnSettingsChanged, and a
    // listener that calls Instance from there must not start Init again.
    _init = true;
    World& world = GetWorld();
    world.Registry().Set<SettingsMenu>(this);
    Preferences& prefs = world.Prefs();
    if (InputField* f = _nickname.Get()) f->SetTextWithoutNotify(PlayerNickname(world));
    // Setting a bar notifies, and the bars' notifications are the toggles below.
    if (VolumeBar* b = MusicVolume.Get()) b->SetValue(prefs.GetFloat("MusicVolume", 1.f));
    if (VolumeBar* b = SFXVolume.Get()) b->SetValue(prefs.GetFloat("SFXVolume", 1.f));
    // A bar already at the stored value does not notify, so the stored sensitivity is taken here
    // as well: a player who saved the bar at its end still looks at that speed next time.
    const float sensitivity = prefs.GetFloat(SENSITIVITY_PATH, 0.5f);
    _lookSensitivityMultiplier = _sensitivityMultiplier * sensitivity;
    if (VolumeBar* b = LookSensitivity.Get()) b->SetValue(sensitivity);
    // The display settings manager is app-wide: the loader brings it, and a scene opened without
    // the loader (a test's, a developer's --scene) may have none, which leaves both lists empty.
    if (GameSettingsManager* display = DisplaySettings()) {
        if (Dropdown* d = _resolution.Get()) {
            // Drops options the dropdown already holds, so that its indices match the manager's
            // list.
            d->ClearOptions();
            d->AddOptions(ChoiceNames(display->ResolutionSettingsList()));
            d->onValueChanged.AddListener([this](int i) { SetResolution(i); });
            // Shows the current choice without notifying; the listener just added would otherwise
            // apply the resolution again.
            d->SetValueWithoutNotify(display->Resolution());
        }
        if (Dropdown* d = _fps.Get()) {
            d->ClearOptions();
            d->AddOptions(ChoiceNames(display->FpsSettingsList()));
            d->onValueChanged.AddListener([this](int i) { SetFps(i); });
            d->SetValueWithoutNotify(display->FPS());
        }
    }
}

GameSettingsManager* SettingsMenu::DisplaySettings() {
    return GetWorld().Provider<GameSettingsManager>(GameSettingsManager::kProviderName);
}

// Without a music manager the volume goes nowhere, but the change is still announced. This method
// stores no preference itself.
void SettingsMenu::ToggleSFX(float value) {
    if (MusicManager* audio = GetWorld().Provider<MusicManager>(MusicManager::kProviderName)) audio->ToggleSFX(value);
    OnSettingsChanged.Invoke();
}

void SettingsMenu::ToggleMusic(float value) {
    if (MusicManager* audio = GetWorld().Provider<MusicManager>(MusicManager::kProviderName)) audio->ToggleMusic(value);
    OnSettingsChanged.Invoke();
}

// The factor is the menu's multiplier times the bar: with a multiplier of 4, a bar at 0.25 gives
// 1. Only the bar's value is stored, so a changed multiplier also applies to sensitivities saved
// earlier.
void SettingsMenu::ToggleSensitivity(float value) {
    _lookSensitivityMultiplier = _sensitivityMultiplier * value;
    GetWorld().Prefs().SetFloat(SENSITIVITY_PATH, value);
    OnSettingsChanged.Invoke();
}

void SettingsMenu::SetResolution(std::int32_t index) {
    if (GameSettingsManager* display = DisplaySettings()) display->SetResolution(index);
}

void SettingsMenu::SetFps(std::int32_t index) {
    if (GameSettingsManager* display = DisplaySettings()) display->SetFPS(index);
}

// An empty result means the name was accepted. The field is then reloaded from the stored name,
// which need not equal what was typed. A refused entry stays in the field for correction, with the
// reason in red below it. OnSettingsChanged is raised in both cases.
void SettingsMenu::SetNickname(const std::string& typed) {
    World& world = GetWorld();
    const std::string problem = SetPlayerNickname(world, typed);
    if (problem.empty())
        if (InputField* f = _nickname.Get()) f->SetTextWithoutNotify(PlayerNickname(world));
    if (Text* note = _nicknameNote.Get())
        note->SetText(problem.empty() ? std::string() : "<color=#ff7a6bff>" + problem + "</color>");
    OnSettingsChanged.Invoke();
}

// Off selects blob shadows, and Build ticks the switch only for the Map quality.
void SettingsMenu::SetShadows(bool on) {
    RenderQuality::SetShadows(GetWorld().Prefs(), on ? ShadowQuality::Map : ShadowQuality::Blob);
    OnSettingsChanged.Invoke();
}

void SettingsMenu::SetEffects(bool on) {
    RenderQuality::SetEffects(GetWorld().Prefs(), on);
    OnSettingsChanged.Invoke();
}

// Init comes first so that its one-time load cannot run later and replace what the player has
// changed in the open panel.
void SettingsMenu::Show(bool show) {
    Init();
    // Opened again, the menu shows the nickname as stored, not a refused edit left in the field.
    if (show) {
        if (InputField* f = _nickname.Get()) f->SetTextWithoutNotify(PlayerNickname(GetWorld()));
        if (Text* note = _nicknameNote.Get()) note->SetText("");
    }
    if (GameObject* c = _container.Get()) c->SetActive(show);
}

// Reads the container's own switch, the one Show sets, so inactive parents do not count.
bool SettingsMenu::Showing() const {
    GameObject* c = _container.Get();
    return c && c->ActiveSelf();
}

// Init registered this object by pointer; the entry has to go with it, or Instance would hand out
// a destroyed menu.
void SettingsMenu::OnDestroy() { GetWorld().Registry().Clear<SettingsMenu>(this); }

}  // namespace game::ui
