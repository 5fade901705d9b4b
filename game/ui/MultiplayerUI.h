// The online match's heads-up display: the time left (with its warning and time-up), the living
// crewmates and the tasks left, short notifications when somebody is killed, a task is done or a
// sabotage starts, and the local player's ability bar (the impostor's kill cooldown, the
// crewmate's invisibility cooldown and duration). The match controller makes it in every online
// scene; in the lobby the counts and the time stay hidden.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/network/RoomSession.h"
#include "game/runtime/scene/SceneCurves.h"

#include <vector>

namespace engine {
class World;
class GameObject;
class Text;
class Image;
}  // namespace engine

namespace game {
class LevelManager;
class TasksManager;
}  // namespace game

namespace game::ui {

class MultiplayerUI : public engine::Component {
public:
    static void Register(engine::World& world);

    engine::Ref<engine::Text> _timeLimitText;
    double _timeLimitWarning = 10.0;
    engine::SceneEvent<> _onTimeLimitWarning;
    engine::SceneEvent<> _onTimeOver;
    std::string _timeUpText = "Time Up!!!";
    engine::Ref<engine::GameObject> _onPlayerKilledUI, _taskCompletedUI, _sabotageUI;
    engine::Ref<engine::GameObject> _scoringContainer;
    engine::Ref<engine::Text> _aliveCrewmates, _tasksLeft;
    // Shown while the link is down, with the seconds the room still holds the seat.
    engine::Ref<engine::GameObject> _reconnecting;
    engine::Ref<engine::Text> _reconnectingText;
    float _notificationSeconds = 2.5f;
    engine::Ref<engine::GameObject> _invisibilityBarContainer, _killBarContainer;
    engine::Ref<engine::Image> _invisibilityBar, _killBar;
    Gradient _invisibleCooldownColor, _invisibleDurationColor, _killCooldownColor;

    bool TimeWarningTriggered() const { return _timeWarningTriggered; }
    bool TimeOverTriggered() const { return _timeOverTriggered; }
    void OnPlayerKilled();
    void OnTaskCompleted();
    void OnPlayersUpdated();
    void OnSabotage(std::uint8_t sabotageIndex);
    // The local character has spawned: its role picks the bar shown.
    void OnPlayerSpawn(engine::GameObject& player);
    bool Ready() const { return _ready; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void Notify(engine::GameObject* note);
    void BuildAbilityBars(engine::GameObject& root);
    void UpdateAbilityBars();
    void UpdateReconnecting();
    void ListenToTasks();
    bool _ready = false;
    engine::Ref<engine::GameObject> localPlayer_;
    // While this machine's player has a station open its panel is the whole screen: the clock and
    // the ability bars step aside (notices stay) and come back as they were when it closes.
    bool stationOpen_ = false;
    std::vector<std::pair<engine::Ref<engine::GameObject>, bool>> putAway_;
    void FollowStation();
    engine::SubscriptionId spawnSub_ = 0;
    engine::Ref<TasksManager> tasksManager_;
    engine::SubscriptionId sabotageSub_ = 0;
    float sabotageTimer_ = 0.f;
    bool online_ = false;
    bool _timeWarningTriggered = false;
    bool _timeOverTriggered = false;
    bool _firstEvent = false;
    float killedTimer_ = 0.f, taskTimer_ = 0.f;
    RoomSessionRef network_;
    std::vector<engine::SubscriptionId> networkSubs_;
    std::uint64_t taskSub_ = 0;
    bool taskSubscribed_ = false;
    int taskLookups_ = 0;
    engine::Ref<LevelManager> level_;
    engine::SubscriptionId winnersSub_ = 0;
    void ShowEndPanel();
};

}  // namespace game::ui
