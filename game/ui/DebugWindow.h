// The developer overlay: the room client's traffic statistics (lines and two graphs), the
// network simulator's lag, jitter and loss, handing the local player to a bot brain, screenshots
// with or without the UI (Tab, F1) and scene-bound shortcut keys. It only reads and sets the room
// client's statistics and simulation; nothing depends on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneEvent.h"
#include "engine/input/KeyCode.h"

namespace engine {
class World;
class GameObject;
class Text;
class Slider;
class Dropdown;
class Canvas;
}  // namespace engine

namespace net {
class RoomClient;
}

namespace game::ui {

class TrafficGraph;

struct ShortcutData {
    engine::KeyCode _key = engine::KeyCode::None;
    engine::SceneEvent<> _event;
};

class DebugWindow : public engine::Component {
public:
    static void Register(engine::World& world);

    engine::Ref<engine::GameObject> _windowContainer, _windowToggler;
    engine::Ref<engine::GameObject> _networkStatsCointainer, _networkSimulatorContainer, _botModeContainer;
    engine::Ref<engine::Text> _totalMessageCount, _elapsedTime, _average, _incomingStats, _outgoingStats,
        _healthStats;
    engine::Ref<engine::Slider> _simulatorLag, _simulatorJitter, _simulatorLossPercentage;
    engine::Ref<engine::Dropdown> _botModeType;
    // Behaviour names for the bot drop-down; empty: every behaviour the bot brains offer.
    std::vector<std::string> _botBehaviors;
    engine::KeyCode _screenshotKey = engine::KeyCode::Tab;
    engine::KeyCode _UIlessScreenshotKey = engine::KeyCode::F1;
    std::int32_t _screenshotSizeMultiplier = 2;
    std::vector<ShortcutData> _shortcuts;

    void ShowDebugWindow(bool show);
    void Refresh();
    void ResetTrafficStats();
    void SetLag(float amount);
    void SetJitter(float amount);
    void SetPercentageLoss(float amount);
    void SetBotType(int index);
    // Opens or closes one of the three panels (the header's buttons).
    void ShowPanel(int panel, bool show);

    // The room client shown: the network manager's unless one is given here (tools, tests).
    void UseClient(net::RoomClient* client) { client_ = client; }
    bool Showing() const { return _showingDebugWindow; }
    bool UiHidden() const { return _UIDisabled; }
    const std::string& LastScreenshot() const { return lastScreenshot_; }
    TrafficGraph* MessagesGraph() const { return messagesGraph_.Get(); }
    // The behaviour the local player was handed to, or "" while the player is its own.
    const std::string& BotBehaviour() const { return botBehaviour_; }

    void Start() override;
    void Update() override;

private:
    void Build();
    void BuildStats(engine::GameObject& window);
    void BuildSimulator(engine::GameObject& window);
    void BuildBotPanel(engine::GameObject& window);
    net::RoomClient* Client() const;
    engine::GameObject* LocalCharacter() const;
    void UpdateStatistics(net::RoomClient* client);
    void UpdateSimulator(net::RoomClient* client);
    void UpdateScreenshots();
    void UpdateShortcuts();
    void TakeScreenshot();
    std::vector<std::string> BehaviourNames();

    net::RoomClient* client_ = nullptr;
    bool _showingDebugWindow = false;
    bool _UIDisabled = false;
    std::vector<engine::Ref<engine::Canvas>> _enabledCanvases;
    std::int64_t _lastMessageCount = 0, _lastOutgoingCount = 0;
    std::int64_t _currentMessageDisplayCount = 0, _currentOutogoingDisplayCount = 0;
    float _countTimer = 0.f;
    engine::Ref<TrafficGraph> messagesGraph_, bytesGraph_;
    std::string botBehaviour_;
    std::string lastScreenshot_;
};

}  // namespace game::ui

namespace engine {
// A shortcut is written as {"_key": "F5", "_event": [listeners...]}.
template <>
struct FieldCodec<std::vector<game::ui::ShortcutData>> {
    static void Read(const Json& j, std::vector<game::ui::ShortcutData>& value, LoadContext& ctx);
    static Json Write(const std::vector<game::ui::ShortcutData>& value);
};
}  // namespace engine
