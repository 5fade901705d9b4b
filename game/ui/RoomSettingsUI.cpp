/*
 * Shows and edits the match settings in two places: the main menu, where they are prepared before
 * a room exists, and the lobby, where the host changes them and the others watch. Start picks the
 * mode, fills rows_ and builds the window from it; Settings() then hides from the other methods
 * which store is in use. A slider move goes through OnSlider into its property, ApplyConstraints
 * adjusts the limits that depend on it, and changed_ makes the next lobby Update save to the room.
 * Update also switches the lobby's controls by host and countdown state, and RefreshTexts copies
 * the properties back to the screen.
 */
#include "game/ui/RoomSettingsUI.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/RoomSession.h"
#include "game/network/PreSettings.h"
#include "game/network/RoomSettings.h"
#include "game/settings/MainSettings.h"
#include "game/ui/MatchScreenRules.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void RoomSettingsUI::Register(World& world) {
    world.Types()
        .Register<RoomSettingsUI>("RoomSettingsUI")
        .Field("_autoOpenTweaker", &RoomSettingsUI::_autoOpenTweaker)
        .Method("SetPrivate", &RoomSettingsUI::SetPrivate)
        .Method("StartMatch", &RoomSettingsUI::StartMatch)
        .Method("CancelMatch", &RoomSettingsUI::CancelMatch)
        .Method("ShowTweakingWindow", &RoomSettingsUI::ShowTweakingWindow)
        .Method("CopyToClipboard", &RoomSettingsUI::CopyToClipboard);
}

// The result depends on _mainMenuMode, so Start must set that first. It can be null, for instance
// without a room session, and callers check for that before use.
RoomSettings* RoomSettingsUI::Settings() const {
    World& world = GetWorld();
    if (_mainMenuMode) return GetPreSettingsStore(world)._preSettings.get();
    RoomSession* network = RoomSession::Of(world);
    return network ? network->GetRoomSettings() : nullptr;
}

LobbyCountdown* RoomSettingsUI::Countdown() const { return LobbyCountdown::Instance(GetWorld()); }

// Falls back to 1 when the room isn't known, so the seat limits still count the local player.
int RoomSettingsUI::RoomPlayers() const {
    if (_mainMenuMode) return 1;  // the one who will host it
    RoomSession* network = RoomSession::Of(GetWorld());
    const std::optional<RoomFacts> room = network ? network->CurrentRoom() : std::nullopt;
    return room ? static_cast<int>(room->players.size()) : 1;
}

void RoomSettingsUI::Start() {
    // The order matters here: Countdown() and Settings() are asked only after the mode is decided,
    // since Settings() reads a different store in each mode.
    World& world = GetWorld();
    // No match controller: the main menu, where the settings are prepared before the room.
    _mainMenuMode = LevelManager::Instance(world) == nullptr;
    // Only the lobby has a countdown: in the match this window has nothing to do.
    if (!_mainMenuMode && (!Countdown() || !Settings())) {
        GetGameObject().SetActive(false);
        return;
    }
    // The numbers are default, minimum and maximum: tasks start at 12 and run from 1 to 40. A
    // row's position gives its place in the window's grid, and its index is what the slider
    // listener captures. Impostors and crewmates must stay ahead of the two bot rows, because
    // SetUpSliders goes through the list in order and the bots' limits depend on those totals.
    rows_ = {
        {"Tasks", {12, 1, 40}, &RoomSettings::TotalTasks, {}, {}},
        {"Impostors", {1, 1, 3}, &RoomSettings::TotalImpostors, {}, {}},
        {"Crewmates", {3, 1, 9}, &RoomSettings::TotalCrewmates, {}, {}},
        {"Impostor speed", {5, 1, 10}, &RoomSettings::ImpostorSpeed, {}, {}},
        {"Crewmate speed", {5, 1, 10}, &RoomSettings::CrewmateSpeed, {}, {}},
        {"Kill cooldown", {20, 5, 60}, &RoomSettings::ImpostorKillCooldown, {}, {}},
        {"Sabotage cooldown", {60, 10, 120}, &RoomSettings::SabotageCooldown, {}, {}},
        {"Ability cooldown", {20, 5, 60}, &RoomSettings::CrewmatesAbilityCooldown, {}, {}},
        {"Impostor bots", {0, 0, 3}, &RoomSettings::ImpostorBots, {}, {}},
        {"Crewmate bots", {0, 0, 9}, &RoomSettings::CrewmateBots, {}, {}},
        {"Time limit (min)", {5, 1, 15}, &RoomSettings::TimeLimit, {}, {}},
    };
    if (_mainMenuMode) {
        const MainSettings* main = MainSettings::Instance(world);
        // Settings() returns this object in main menu mode, so it must exist before SetUpSliders
        // runs. Assigning it drops any settings the store held before. Without MainSettings the
        // room is prepared for 3 players.
        GetPreSettingsStore(world)._preSettings =
            std::make_unique<RoomSettings>(world, main ? main->MultiplayerMaxPlayers() : 3, true);
        _tweakerContainer = Ref<GameObject>(&BuildWindow(GetGameObject(), UiPlace{}));
        // In the menu the window fills its parent. Build is not called in this mode, so the
        // lobby's own controls stay unset and code that touches them must check first.
        _tweakerContainer->GetComponent<RectTransform>()->Stretch();
        SetUpSliders();
        return;
    }
    Build();
    ShowTweakingWindow(_autoOpenTweaker);
    if (Text* t = _roomName.Get()) {
        RoomSession* network = RoomSession::Of(GetWorld());
        // The shown name is read once, here; CopyToClipboard asks the session again when pressed.
        const std::optional<RoomFacts> room = network ? network->CurrentRoom() : std::nullopt;
        t->SetText(room ? "Room <b>" + room->name + "</b>" : std::string());
    }
}

void RoomSettingsUI::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Lobby Canvas", 30);
    GameObject& root = canvas->GetGameObject();
    Text* name = MakeText(root, "Room Name", "", At(Vector2{0.f, 0.f}, 110.f, 16.f, 300.f, 44.f), 28.f);
    name->_alignment = int(TextAnchor::MiddleLeft);
    _roomName = Ref<Text>(name);
    MakeButton(root, "Copy Room", "Copy", At(Vector2{0.f, 0.f}, 420.f, 16.f, 110.f, 44.f), [this] { CopyToClipboard(); });
    Text* players = MakeText(root, "Players", "", At(Vector2{0.f, 0.f}, 110.f, 62.f, 440.f, 34.f), 22.f);
    players->_alignment = int(TextAnchor::MiddleLeft);
    _players = Ref<Text>(players);
    Text* fullText = MakeText(root, "Room Full Label", "<color=#ffb02eff>Room full</color>",
                              At(Vector2{0.f, 0.f}, 110.f, 96.f, 200.f, 30.f), 22.f);
    fullText->_alignment = int(TextAnchor::MiddleLeft);
    _roomFullLabel = Ref<GameObject>(&fullText->GetGameObject());

    Text* countdown = MakeText(root, "Countdown", "", Centered(0.f, -120.f, 400.f, 160.f), 120.f, true);
    _countdownText = Ref<Text>(countdown);
    countdown->GetGameObject().SetActive(false);
    _startMatchButton = Ref<Button>(MakeIconButton(root, "Start Match", "START", "Check",
                                                   At(Vector2{0.5f, 1.f}, 0.f, -24.f, 260.f, 80.f), [this] { StartMatch(); }));
    // Shares its place with the start button. Update never shows both: start needs the countdown
    // stopped, cancel needs it running.
    _cancelMatchButton = Ref<Button>(
        MakeButton(root, "Cancel Match", "Cancel", At(Vector2{0.5f, 1.f}, 0.f, -24.f, 260.f, 80.f), [this] { CancelMatch(); }));
    _cancelMatchButton->GetGameObject().SetActive(false);
    _windowToggler = Ref<GameObject>(&MakeIconButton(root, "Settings Toggler", "Settings", "Task",
                                                     // Left of the map button and the minimap.
                                                     At(Vector2{1.f, 0.f}, -420.f, 24.f, 200.f, 60.f),
                                                     [this] { ShowTweakingWindow(true); })
                                          ->GetGameObject());

    // The window: three columns of sliders under the room's lines on the left, clear of the
    // joystick below it and of the map button, the minimap and the action buttons on the right.
    GameObject& window = BuildWindow(root, At(Vector2{0.f, 0.f}, 24.f, 136.f, 720.f, 300.f));
    _tweakerContainer = Ref<GameObject>(&window);
    // Opening slides it in from the left edge to its place.
    auto* slide = window.AddComponent<UIPosition>();
    // The window is 720 wide, so from x = -760 its right edge is at -40, just off the screen. The
    // target must match the place given to BuildWindow above, or the window would come to rest
    // somewhere else.
    slide->_startPosition = Vector2{-760.f, 136.f};
    slide->_targetPosition = Vector2{24.f, 136.f};
    slide->_speed = 3000.f;
    MakeButton(window, "Close", "X", At(Vector2{1.f, 0.f}, -10.f, 10.f, 56.f, 56.f), [this] { ShowTweakingWindow(false); });
}

bool RoomSettingsUI::TweakingWindowShown() const {
    const GameObject* w = _tweakerContainer.Get();
    return w && w->ActiveSelf();
}

GameObject& RoomSettingsUI::BuildWindow(GameObject& parent, const UiPlace& place) {
    World& world = GetWorld();
    GameObject& window = CreatePanel(world, parent, "Match Settings", place)->GetGameObject();
    Text* caption = MakeText(window, "Caption", "<b>Match settings</b>", At(Vector2{0.f}, 20.f, 18.f, 400.f, 40.f), 28.f, true);
    caption->_alignment = int(TextAnchor::MiddleLeft);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const float x = 20.f + static_cast<float>(i % 3) * 232.f;
        const float y = 64.f + static_cast<float>(i / 3) * 56.f;
        Text* label = MakeText(window, rows_[i].label, rows_[i].label, At(Vector2{0.f}, x, y, 160.f, 24.f), 18.f);
        label->_alignment = int(TextAnchor::MiddleLeft);
        Slider* slider = CreateSlider(world, window, rows_[i].label + " Slider", At(Vector2{0.f}, x, y + 24.f, 210.f, 30.f),
                                      rows_[i].range._min, rows_[i].range._max, rows_[i].range._default, true);
        slider->SetInteractable(false);  // the host's, once set up
        rows_[i].slider = Ref<Slider>(slider);
        Text* value = MakeText(window, rows_[i].label + " Value", "", At(Vector2{0.f}, x + 160.f, y, 50.f, 24.f), 18.f, true);
        value->GetGameObject().AddComponent<SliderLabel>()->_slider = Ref<Slider>(slider);
        rows_[i].value = Ref<Text>(value);
    }
    // The last row's free column: the private switch.
    Toggle* privateRoom = CreateToggle(world, window, "Private Room", "Private",
                                       At(Vector2{0.f}, 20.f + 2.f * 232.f, 64.f + 3.f * 56.f + 6.f, 36.f, 36.f));
    privateRoom->SetInteractable(false);
    privateRoom->onValueChanged.AddListener([this](bool on) { SetPrivate(on); });
    _privateToggle = Ref<Toggle>(privateRoom);
    return window;
}

// Finds a row by its property's key, so callers don't depend on the order of rows_. Null without
// settings or with an unknown key.
Slider* RoomSettingsUI::SliderFor(const std::string& key) const {
    RoomSettings* settings = Settings();
    if (!settings) return nullptr;
    for (const Row& row : rows_)
        if ((settings->*row.property)().Key() == key) return row.slider.Get();
    return nullptr;
}

void RoomSettingsUI::SetUpSliders() {
    RoomSettings* settings = Settings();
    if (!settings) return;
    // Stops Update from running this again, which would add a second listener to each slider and
    // put the values back through the setup.
    slidersReady_ = true;
    settings->CustomSettings().Set(true);
    for (size_t i = 0; i < rows_.size(); ++i) {
        Slider* slider = rows_[i].slider.Get();
        if (!slider) continue;
        slider->SetInteractable(true);
        // Values that came with the room (a rematch, settings prepared before, an earlier host)
        // stand, even one equal to the property's default (a one-minute limit); otherwise the
        // window's own default starts it.
        RoomProperty<std::uint8_t>& property = (settings->*rows_[i].property)();
        const std::uint8_t current = property.Get();
        // For example, a limit of one minute already chosen for the room stays at 1, while the
        // same 1 in a fresh room is just the property's default and gives way to the window's 5.
        const bool keep = settings->HoldsChosenValues() || current != property.Default();
        // Set silently and before the listener is added, then passed to OnSlider by hand, so the
        // property takes the value once. OnSlider gets the slider's value rather than current, so
        // the property agrees with what the slider shows.
        slider->SetValueWithoutNotify(keep ? current : rows_[i].range._default);
        slider->onValueChanged.AddListener([this, i](float v) { OnSlider(i, v); });
        OnSlider(i, slider->Value());
    }
    if (Toggle* privateRoom = _privateToggle.Get()) {
        privateRoom->SetIsOnWithoutNotify(settings->Private().Get());
        privateRoom->SetInteractable(true);
    }
    // Marked after the loop, because each row asks HoldsChosenValues; marking earlier would make
    // fresh rows keep the property defaults instead of the window's.
    settings->MarkChosen();
    if (!_mainMenuMode) settings->SaveSettings();
}

void RoomSettingsUI::OnSlider(size_t row, float value) {
    RoomSettings* settings = Settings();
    if (!settings) return;
    (settings->*rows_[row].property)().Set(static_cast<std::uint8_t>(value));
    // Only noted here: Update saves at most once a frame, however many sliders moved. The cast to
    // a byte above relies on the row ranges, whose largest maximum is 120.
    changed_ = true;
    ApplyConstraints();
}

// Works in a chain, each limit resting on the values before it: impostors and real players give
// the crewmates' minimum, the totals give the impostor bots' maximum, and with those bots counted
// comes the crewmate bots' maximum. The slider is read again after each new limit because the
// limit may have moved its value. A missing slider counts as 0.
void RoomSettingsUI::ApplyConstraints() {
    auto value = [this](const char* key) {
        Slider* s = SliderFor(key);
        return s ? static_cast<int>(s->Value()) : 0;
    };
    SeatCounts seats{value(RoomSettings::TOTAL_IMPOSTOR_KEY), value(RoomSettings::TOTAL_CREWMATES_KEY), 0, RoomPlayers()};
    if (Slider* crew = SliderFor(RoomSettings::TOTAL_CREWMATES_KEY)) crew->SetMinValue(float(CrewmatesMin(seats)));
    seats.crewmates = value(RoomSettings::TOTAL_CREWMATES_KEY);
    if (Slider* ib = SliderFor("IB")) ib->SetMaxValue(float(ImpostorBotsMax(seats)));
    seats.impostorBots = value("IB");
    if (Slider* cb = SliderFor("CB")) cb->SetMaxValue(float(CrewmateBotsMax(seats)));
}

void RoomSettingsUI::Update() {
    // The holder keeps every change as it comes; there is no room to publish it to yet.
    if (_mainMenuMode) {
        changed_ = false;
        return;
    }
    RoomSession* network = RoomSession::Of(GetWorld());
    RoomSettings* settings = Settings();
    LobbyCountdown* countdown = Countdown();
    if (!network || !settings || !countdown) return;
    const bool host = network->IsHost();
    // The host sets the sliders up once it knows it is the host (at start or after a migration).
    if (host && !slidersReady_) SetUpSliders();
    // A change of host works the limits out again, since the number of real players they use may
    // have changed as well.
    if (host != wasHost_ && slidersReady_) ApplyConstraints();
    wasHost_ = host;
    if (changed_) {
        changed_ = false;
        settings->SaveSettings();
    }
    const bool running = countdown->Started();
    if (Text* t = _countdownText.Get()) {
        t->GetGameObject().SetActive(running);
        // Rounds up what is left so the display doesn't sit on 0 during the last second: 2.4
        // seconds show as 3, and 0.3 as 1.
        if (running)
            t->SetText(std::to_string(std::clamp(static_cast<int>(countdown->Countdown().CurrentTime()) + 1, 0, 10000)));
    }
    if (Button* start = _startMatchButton.Get()) {
        start->GetGameObject().SetActive(host && !running);
        // Everyone has a character in the lobby before the match can start.
        const std::optional<RoomFacts> room = network->CurrentRoom();
        // With four players in the room and three characters spawned the button is shown but can't
        // be pressed. An unknown room disables it too.
        start->SetInteractable(room && network->PlayersCollection().size() >= room->players.size());
    }
    if (Button* cancel = _cancelMatchButton.Get()) cancel->GetGameObject().SetActive(host && running);
    // Set on each frame, so it overrides what ShowTweakingWindow did to the toggler: players who
    // aren't the host don't see it even with the window closed.
    if (GameObject* toggler = _windowToggler.Get())
        toggler->SetActive(host && !running && !(_tweakerContainer && _tweakerContainer->ActiveSelf()));
    // Closes the window for the countdown. Cancelling doesn't reopen it; the host gets the toggler
    // back instead.
    if (running)
        if (GameObject* w = _tweakerContainer.Get()) w->SetActive(false);
    RefreshTexts();
}

// Reads the properties, not the sliders, so the host and the others see the same numbers. The
// host's own sliders are left alone, since they are where the values come from; the others' are
// set without notifying, so that showing a value doesn't write it back as an edit.
void RoomSettingsUI::RefreshTexts() {
    RoomSettings* settings = Settings();
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!settings || !network) return;
    for (Row& row : rows_) {
        const int v = (settings->*row.property)().Get();
        if (Text* t = row.value.Get()) t->SetText(std::to_string(v));
        // The others watch the host's values.
        if (!network->IsHost())
            if (Slider* s = row.slider.Get()) s->SetValueWithoutNotify(float(v));
    }
    if (Toggle* privateRoom = _privateToggle.Get(); privateRoom && !network->IsHost())
        privateRoom->SetIsOnWithoutNotify(settings->Private().Get());
    const std::optional<RoomFacts> room = network->CurrentRoom();
    const int players = room ? static_cast<int>(room->players.size()) : 0;
    const int maxReal = room ? room->maxPlayers : 0;
    const int bots = settings->ImpostorBots().Get() + settings->CrewmateBots().Get();
    const int seats = settings->TotalImpostors().Get() + settings->TotalCrewmates().Get();
    // Two players with three bots in a match of one impostor and four crewmates read "Total 5/5".
    // The first pair counts real players against the room's own maximum, which is separate from
    // the seats.
    if (Text* t = _players.Get())
        t->SetText(fmt::format("Players {}/{}  Bots {}  Total {}/{}", players, maxReal, bots, players + bots, seats));
    if (GameObject* full = _roomFullLabel.Get()) full->SetActive(room && players >= maxReal);
}

void RoomSettingsUI::StartMatch() {
    // Countdown() is null outside the lobby, and then the call does nothing.
    if (LobbyCountdown* countdown = Countdown()) countdown->StartFillingFreeSeats();
}

void RoomSettingsUI::CancelMatch() {
    if (LobbyCountdown* countdown = Countdown()) countdown->CancelMatch();
}

void RoomSettingsUI::SetPrivate(bool privateRoom) {
    RoomSettings* settings = Settings();
    if (!settings) return;
    settings->Private().Set(privateRoom);
    // In the menu the property is all there is to change. In a room the host also has to save it
    // and refresh the room's listing, which is why the method goes on from here.
    if (_mainMenuMode) return;
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!network || !network->IsHost()) return;
    changed_ = true;
    // Listed again exactly when public; open either way, so it can still be joined by name.
    settings->UnlockRoom();
}

void RoomSettingsUI::ShowTweakingWindow(bool show) {
    if (GameObject* w = _tweakerContainer.Get()) {
        // True only when the window goes from hidden to shown, so asking for an open window again
        // doesn't restart the slide. The rect is put at the start position before Move; otherwise
        // the window would begin from where it last stood. The menu's window has no UIPosition and
        // simply appears.
        const bool opening = show && !w->ActiveSelf();
        w->SetActive(show);
        if (auto* slide = opening ? w->GetComponent<UIPosition>() : nullptr) {
            if (auto* rect = w->GetComponent<RectTransform>()) rect->SetAnchoredPosition(slide->_startPosition);
            slide->Move(true);
        }
    }
    if (GameObject* t = _windowToggler.Get()) t->SetActive(!show);
}

void RoomSettingsUI::CopyToClipboard() {
    RoomSession* network = RoomSession::Of(GetWorld());
    const std::optional<RoomFacts> room = network ? network->CurrentRoom() : std::nullopt;
    // Without a room the clipboard keeps what it held. The bare name is copied, without the label
    // and bold tags shown on screen.
    if (room) Clipboard::Of(GetWorld()).SetText(room->name);
}

}  // namespace game::ui
