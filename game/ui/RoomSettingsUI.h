// The match-settings window. In the lobby of a joined room: the host's sliders for the match
// settings (kept inside the seat constraints, so every human always has a seat), the private
// switch, the player counts, the start and cancel controls and the countdown; the other players
// watch the values and the countdown. The match flow itself (impostor draw, events 7 and 8, the
// scene change) is the lobby countdown's. In the main menu, before any room exists, the same
// sliders and switch fill a detached settings holder that the next lobby copies into its room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UiFactory.h"
#include "game/network/RoomProperty.h"

namespace engine {
class World;
class GameObject;
class Text;
class Button;
class Slider;
class Toggle;
}  // namespace engine

namespace game {
class RoomSettings;
class LobbyCountdown;
}  // namespace game

namespace game::ui {

struct ByteRange {
    std::uint8_t _default = 1, _min = 0, _max = 10;
};

class RoomSettingsUI : public engine::Component {
public:
    static void Register(engine::World& world);

    bool _autoOpenTweaker = true;
    // Set on the first frame when there is no match controller: settings prepared before a room.
    bool _mainMenuMode = false;
    engine::Ref<engine::GameObject> _tweakerContainer;
    engine::Ref<engine::GameObject> _windowToggler;
    engine::Ref<engine::Button> _startMatchButton;
    engine::Ref<engine::Button> _cancelMatchButton;
    engine::Ref<engine::Text> _countdownText;
    engine::Ref<engine::Text> _players;
    engine::Ref<engine::GameObject> _roomFullLabel;
    engine::Ref<engine::Text> _roomName;
    engine::Ref<engine::Toggle> _privateToggle;

    void StartMatch();
    void CancelMatch();
    void ShowTweakingWindow(bool show);
    // Whether the match settings window is up (the meeting settings beside it follow it).
    bool TweakingWindowShown() const;
    // A private room is left out of the room list and of join-random; joining it by name works.
    void SetPrivate(bool privateRoom);
    // The room's name on the clipboard, to share it.
    void CopyToClipboard();

    // One slider per room setting, in the window's order.
    struct Row {
        std::string label;
        ByteRange range;
        RoomProperty<std::uint8_t>& (RoomSettings::*property)();
        engine::Ref<engine::Slider> slider;
        engine::Ref<engine::Text> value;
    };
    const std::vector<Row>& Rows() const { return rows_; }
    engine::Slider* SliderFor(const std::string& key) const;

    void Start() override;
    void Update() override;

private:
    void Build();
    engine::GameObject& BuildWindow(engine::GameObject& parent, const engine::UiPlace& place);
    void SetUpSliders();
    void OnSlider(size_t row, float value);
    void ApplyConstraints();
    void RefreshTexts();
    RoomSettings* Settings() const;
    LobbyCountdown* Countdown() const;
    int RoomPlayers() const;
    std::vector<Row> rows_;
    bool changed_ = false;
    bool slidersReady_ = false;
    bool wasHost_ = false;
};

}  // namespace game::ui
