// The lobby window of a joined room: the host's sliders for the match settings (kept inside the
// seat constraints, so every human always has a seat), the player counts, the start and cancel
// controls and the countdown. The other players watch the values and the countdown. The match
// flow itself (impostor draw, events 7 and 8, the scene change) is the lobby countdown's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/network/RoomProperty.h"

namespace engine {
class World;
class GameObject;
class Text;
class Button;
class Slider;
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
    engine::Ref<engine::GameObject> _tweakerContainer;
    engine::Ref<engine::GameObject> _windowToggler;
    engine::Ref<engine::Button> _startMatchButton;
    engine::Ref<engine::Button> _cancelMatchButton;
    engine::Ref<engine::Text> _countdownText;
    engine::Ref<engine::Text> _players;
    engine::Ref<engine::GameObject> _roomFullLabel;
    engine::Ref<engine::Text> _roomName;

    void StartMatch();
    void CancelMatch();
    void ShowTweakingWindow(bool show);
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
