/*
 * Drives the in-match HUD: the score panel, short notifications, the ability bars and the
 * reconnecting notice. Start creates the widgets if none are set, then subscribes to the level,
 * the task stations and the room. The event handlers write counts or show a notification and arm
 * its timer, while Update runs those timers down and refreshes what changes from frame to frame.
 * The widgets are reached through Refs that are tested before use, so a missing one is skipped.
 * OnDestroy uses the ids stored by Start and ListenToTasks to unsubscribe, and relies on the order
 * in which the room's ids were stored.
 */
#include "game/ui/MultiplayerUI.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/TasksLeft.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/InputManager.h"
#include "game/ui/MatchScreenRules.h"
#include "game/ui/MultiplayerEndPanel.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void MultiplayerUI::Register(World& world) {
    world.Types()
        .Register<MultiplayerUI>("MultiplayerUI")
        .Field("_timeLimitWarning", &MultiplayerUI::_timeLimitWarning)
        .Field("_onTimeLimitWarning", &MultiplayerUI::_onTimeLimitWarning)
        .Field("_onTimeOver", &MultiplayerUI::_onTimeOver)
        .Field("_timeUpText", &MultiplayerUI::_timeUpText)
        .Field("_notificationSeconds", &MultiplayerUI::_notificationSeconds)
        .Field("_invisibleCooldownColor", &MultiplayerUI::_invisibleCooldownColor)
        .Field("_invisibleDurationColor", &MultiplayerUI::_invisibleDurationColor)
        .Field("_killCooldownColor", &MultiplayerUI::_killCooldownColor)
        .Method("OnSabotage", &MultiplayerUI::OnSabotage);
}

// Start calls this only while _scoringContainer is empty, so a container set beforehand keeps its
// own widgets. The score texts start blank and are filled by OnPlayersUpdated, OnTaskCompleted and
// Update.
void MultiplayerUI::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "HUD Canvas", 5);
    GameObject& root = canvas->GetGameObject();
    // Top middle, between the pause button on the left and the minimap on the right.
    GameObject& scoring =
        CreatePanel(GetWorld(), root, "Scoring", At(Vector2{0.5f, 0.f}, 0.f, 12.f, 420.f, 96.f))->GetGameObject();
    _scoringContainer = Ref<GameObject>(&scoring);
    _timeLimitText = Ref<Text>(MakeText(scoring, "Time", "", At(Vector2{0.5f, 0.f}, 0.f, 4.f, 400.f, 50.f), 40.f, true));
    _aliveCrewmates =
        Ref<Text>(MakeText(scoring, "Crew", "", At(Vector2{0.f, 1.f}, 16.f, -6.f, 190.f, 34.f), 22.f));
    _tasksLeft = Ref<Text>(MakeText(scoring, "Tasks", "", At(Vector2{1.f, 1.f}, -16.f, -6.f, 190.f, 34.f), 22.f));
    // Good news green with a tick, bad news red or amber with its own mark: told apart at a glance.
    auto note = [&](const char* name, const char* text, Color face, const char* icon) {
        GameObject& n = CreatePanel(GetWorld(), root, name, At(Vector2{0.5f, 0.f}, 0.f, 120.f, 460.f, 56.f), face)
                            ->GetGameObject();
        Image* mark = CreatePanel(GetWorld(), n, "Icon", At(Vector2{0.f, 0.5f}, 12.f, 0.f, 38.f, 38.f),
                                  Color{1.f, 1.f, 1.f, 1.f});
        mark->_sprite = icon;
        mark->_raycastTarget = false;
        // Shifted right to clear the icon: in the 460 wide panel the text is 396 wide and centred
        // 22 past the middle, so it runs from 54 to 450, while the icon ends at 12 + 38 = 50.
        MakeText(n, "Text", text, Centered(22.f, 0.f, 396.f, 50.f), 26.f, true);
        // Hidden until Notify shows it; the fade in Update hides it again.
        n.SetActive(false);
        return Ref<GameObject>(&n);
    };
    _onPlayerKilledUI = note("Killed Notification", "A crewmate was killed!", Color{0.55f, 0.08f, 0.1f, 0.92f}, "Kill");
    _taskCompletedUI = note("Task Notification", "A task was completed", Color{0.1f, 0.45f, 0.2f, 0.92f}, "Check");
    _sabotageUI =
        note("Sabotage Notification", "Sabotage! A station is locked", Color{0.62f, 0.36f, 0.04f, 0.92f}, "Sabotage");
    // Over the notifications' place, on a canvas of its own above the end panel and the pause
    // menu: nothing else counts while the link is down.
    GameObject& awayRoot = MakeScreenCanvas(GetGameObject(), "Reconnecting Canvas", 55)->GetGameObject();
    GameObject& away = CreatePanel(GetWorld(), awayRoot, "Reconnecting", At(Vector2{0.5f, 0.f}, 0.f, 120.f, 460.f, 56.f),
                                   Color{0.08f, 0.1f, 0.18f, 0.92f})
                           ->GetGameObject();
    _reconnectingText = Ref<Text>(MakeText(away, "Text", "", Centered(0.f, 0.f, 440.f, 50.f), 26.f, true));
    away.SetActive(false);
    _reconnecting = Ref<GameObject>(&away);
    BuildAbilityBars(root);
}

// Makes both ability bars hidden and in the same place. They can share it because OnPlayerSpawn
// shows one or the other according to the player's role.
void MultiplayerUI::BuildAbilityBars(GameObject& root) {
    // Over the action buttons in the bottom-right corner, below the minimap; the lobby's start
    // button takes the bottom middle.
    auto bar = [&](const char* name, const char* caption, Ref<GameObject>& container, Ref<Image>& fill) {
        GameObject& c = CreatePanel(GetWorld(), root, name, At(Vector2{1.f, 1.f}, -20.f, -210.f, 340.f, 46.f),
                                    Color{0.05f, 0.06f, 0.1f, 0.75f})
                            ->GetGameObject();
        MakeText(c, "Caption", caption, At(Vector2{0.f, 0.5f}, 10.f, 0.f, 110.f, 40.f), 18.f, true);
        Image* back = CreatePanel(GetWorld(), c, "Back", At(Vector2{1.f, 0.5f}, -10.f, 0.f, 206.f, 22.f),
                                  Color{0.f, 0.f, 0.f, 0.6f});
        back->_cornerRadius = 8.f;
        // A child of the dark back and of the same size, so a fill amount of 1 covers it
        // completely and a smaller one lets the back show through.
        Image* f = CreatePanel(GetWorld(), back->GetGameObject(), "Fill", At(Vector2{0.f, 0.5f}, 0.f, 0.f, 206.f, 22.f));
        f->_cornerRadius = 8.f;
        f->_type = int(ImageType::Filled);
        f->_fillMethod = int(FillMethod::Horizontal);
        f->SetFillAmount(1.f);
        c.SetActive(false);
        container = Ref<GameObject>(&c);
        fill = Ref<Image>(f);
    };
    bar("Kill Bar", "Kill", _killBarContainer, _killBar);
    bar("Invisibility Bar", "Invisible", _invisibilityBarContainer, _invisibilityBar);
    // Without scene colours: red while recharging, green when ready; cyan while invisible.
    const auto keys = [](std::initializer_list<Gradient::Key> k) { return Gradient{std::vector<Gradient::Key>(k)}; };
    // The amber key sits at 0.99 and the green one at 1, which keeps full green for a bar that is
    // completely recharged.
    if (_killCooldownColor.keys.empty())
        _killCooldownColor = keys({{0.f, Color{0.85f, 0.2f, 0.2f, 1.f}}, {0.99f, Color{0.95f, 0.6f, 0.2f, 1.f}},
                                   {1.f, Color{0.3f, 0.85f, 0.35f, 1.f}}});
    // Has to follow the kill colour's default: it copies whatever that holds now, so kill colours
    // set in the scene are taken over here too.
    if (_invisibleCooldownColor.keys.empty()) _invisibleCooldownColor = _killCooldownColor;
    if (_invisibleDurationColor.keys.empty())
        _invisibleDurationColor = keys({{0.f, Color{0.2f, 0.5f, 0.9f, 1.f}}, {1.f, Color{0.4f, 0.9f, 1.f, 1.f}}});
}

void MultiplayerUI::Start() {
    World& world = GetWorld();
    if (!_scoringContainer) Build();
    LevelManager* level = LevelManager::Instance(world);
    // True only when a level exists, which is why the code after the online_ check below uses
    // level without testing it again.
    online_ = level && level->GameMode() == gameMode::Multiplayer;
    if (GameObject* s = _scoringContainer.Get()) s->SetActive(online_);
    if (level) {
        level_ = Ref<LevelManager>(level);
        // Subscribed before looking for an existing character, so that a spawn is caught whether
        // it came before or comes after this point.
        spawnSub_ = level->OnPlayerSpawned.Add([this](GameObject& player) { OnPlayerSpawn(player); });
        // The character may have spawned before this HUD was made.
        if (GameObject* player = level->Player()) OnPlayerSpawn(*player);
    }
    if (TasksManager* tasks = TasksManager::Instance(world)) {
        tasksManager_ = Ref<TasksManager>(tasks);
        sabotageSub_ = tasks->_onTasksLockedSpecific.AddListener([this](std::uint8_t i) { OnSabotage(i); });
    }
    RoomSession* network = RoomSession::Of(world);
    if (!network) return;
    network_ = RoomSessionRef(network);
    // The order of these ids matters, as OnDestroy picks them by position: 0 is the kill, 1 the
    // death, 2 the added player. The list ends up with no entry without a room, one outside
    // multiplayer and three in it.
    networkSubs_.push_back(network->OnPlayerKilled.Add([this](NetworkedPlayerBase&) { OnPlayerKilled(); }));
    if (!online_) return;
    // The winners are known: the end panel takes over from the HUD.
    winnersSub_ = level->OnWinners.Add([this](playerType) { ShowEndPanel(); });
    networkSubs_.push_back(network->OnPlayerDie.Add([this](NetworkedPlayerBase&) { OnPlayersUpdated(); }));
    networkSubs_.push_back(network->OnPlayerAdded.Add([this](NetworkedPlayerBase&) { OnPlayersUpdated(); }));
    // The events only report changes, so the count is written once by hand for the players already
    // in the room.
    OnPlayersUpdated();
    ListenToTasks();
}

// Called from Start and then from every online Update until a task source is found;
// taskSubscribed_ keeps the listener from being added twice.
void MultiplayerUI::ListenToTasks() {
    // The deck may come up after this HUD in the first frame: looked up again until it is there.
    if (taskSubscribed_) return;
    ITasksLeft* tasks = GetWorld().Registry().Get<ITasksLeft>();
    // Still none a second in: named in the log (once) as missing.
    if (!tasks && ++taskLookups_ == 60) tasks = GetWorld().Provider<ITasksLeft>(kTasksLeftName);
    if (!tasks) return;
    taskSub_ = tasks->AddTaskCompletedListener([this] { OnTaskCompleted(); });
    taskSubscribed_ = true;
    // Shows the current count at once. It also uses up the silent first pass in OnTaskCompleted if
    // the listener has not done so already, so the next completion brings up the notification.
    OnTaskCompleted();
}

void MultiplayerUI::ShowEndPanel() {
    // The panel is created below as a child of this object, so this search finds it and a repeated
    // winners event does not make a second one.
    if (GetGameObject().GetComponentInChildren<MultiplayerEndPanel>(true)) return;
    if (GameObject* s = _scoringContainer.Get()) s->SetActive(false);
    GetWorld().CreateObject("End Panel", &GetTransform())->AddComponent<MultiplayerEndPanel>();
}

// Counts afresh from the room on each event instead of adding or subtracting one, so a repeated
// event cannot make the number drift.
void MultiplayerUI::OnPlayersUpdated() {
    RoomSession* network = network_.Get();
    if (Text* t = _aliveCrewmates.Get(); t && network)
        t->SetText("Crew alive " + std::to_string(network->GetCrewmates(true).size()));
}

void MultiplayerUI::OnTaskCompleted() {
    if (Text* t = _tasksLeft.Get()) {
        ITasksLeft* tasks = GetWorld().Registry().Get<ITasksLeft>();
        // The source is looked up anew on each call, and the text goes blank if it is no longer
        // registered.
        t->SetText(tasks ? "Tasks left " + std::to_string(tasks->TasksLeft()) : std::string());
    }
    // The first count is the deck arriving, not a task done.
    if (!_firstEvent) {
        _firstEvent = true;
        return;
    }
    Notify(_taskCompletedUI.Get());
    // Restarts the full time even if the notification is still up: with a setting of 3 seconds, a
    // second task done 2 seconds in keeps it visible for 5 in all.
    taskTimer_ = _notificationSeconds;
}

void MultiplayerUI::OnSabotage(std::uint8_t) {
    Notify(_sabotageUI.Get());
    sabotageTimer_ = _notificationSeconds;
}

void MultiplayerUI::OnPlayerSpawn(GameObject& player) {
    // Set before the component check, so Update goes on to the time limit even for a character
    // without a NetworkedPlayer; the bars are then left as they were.
    _ready = true;
    auto* networked = player.GetComponent<NetworkedPlayer>();
    if (!networked) return;
    localPlayer_ = Ref<GameObject>(&player);
    const bool impostor = networked->Type() == playerType::Imposter;
    if (GameObject* k = _killBarContainer.Get()) k->SetActive(impostor);
    if (GameObject* i = _invisibilityBarContainer.Get()) i->SetActive(!impostor);
}

// Impostors get the kill bar and return early. For the others, the bar's active flag is compared
// with "dead or ghost": when the two are equal the bar is in the wrong state, either shown without
// a body or hidden with one, and SetActive is called only then.
void MultiplayerUI::UpdateAbilityBars() {
    GameObject* obj = localPlayer_.Get();
    auto* player = obj ? obj->GetComponent<NetworkedPlayer>() : nullptr;
    if (!player) return;
    if (player->Type() == playerType::Imposter) {
        const auto& cd = player->AttackCooldown();
        const float fill = CooldownFill(cd.CurrentTime(), cd.Time());
        if (Image* bar = _killBar.Get()) {
            bar->SetFillAmount(fill);
            bar->_color = _killCooldownColor.Evaluate(fill);
        }
        return;
    }
    // A ghost has no invisibility to use: the bar goes with the body.
    if (GameObject* i = _invisibilityBarContainer.Get(); i && i->ActiveSelf() == (player->Dead() || player->Ghost()))
        i->SetActive(!(player->Dead() || player->Ghost()));
    if (player->Dead() || player->Ghost()) return;
    const auto& d = player->InvisibleDuration();
    const auto& c = player->InvisibleCooldown();
    const AbilityBar shown = InvisibilityBar(d.CurrentTime(), d.Time(), c.CurrentTime(), c.Time());
    if (Image* bar = _invisibilityBar.Get()) {
        bar->SetFillAmount(shown.fill);
        // The flag from InvisibilityBar tells whether the fill stands for the running invisibility
        // or its recharge, and so picks the gradient.
        bar->_color = (shown.duration ? _invisibleDurationColor : _invisibleCooldownColor).Evaluate(shown.fill);
    }
}

void MultiplayerUI::UpdateReconnecting() {
    GameObject* away = _reconnecting.Get();
    if (!away) return;
    RoomSession* network = network_.Get();
    // No room counts as -1, the same as not reconnecting. Zero seconds left still shows the
    // notice, since only negative values hide it.
    const double left = network ? network->ReconnectSecondsLeft() : -1.0;
    if (left < 0.0) {
        if (away->ActiveSelf()) away->SetActive(false);
        return;
    }
    if (!away->ActiveSelf()) away->SetActive(true);
    if (Text* t = _reconnectingText.Get()) t->SetText(ReconnectingText(left));
}

void MultiplayerUI::OnPlayerKilled() {
    Notify(_onPlayerKilledUI.Get());
    killedTimer_ = _notificationSeconds;
}

void MultiplayerUI::Notify(GameObject* note) {
    if (note) note->SetActive(true);
}

// Acts only when the station opens or closes. On opening it records whether each part was active
// and hides it; on closing it puts the recorded states back. For an impostor in multiplayer that
// is score on, invisibility off, kill on, so the invisibility bar stays hidden.
void MultiplayerUI::FollowStation() {
    const bool open = LocalStationOpen(GetWorld());
    if (open == stationOpen_) return;
    stationOpen_ = open;
    if (open) {
        putAway_.clear();
        for (const Ref<GameObject>* part : {&_scoringContainer, &_invisibilityBarContainer, &_killBarContainer})
            if (GameObject* g = part->Get()) {
                putAway_.emplace_back(*part, g->ActiveSelf());
                g->SetActive(false);
            }
        return;
    }
    for (auto& [part, wasActive] : putAway_)
        if (GameObject* g = part.Get()) g->SetActive(wasActive);
    putAway_.clear();
}

void MultiplayerUI::Update() {
    const float dt = GetWorld().Time().DeltaTime();
    // Notifications hide themselves after a while.
    auto fade = [dt](float& timer, const Ref<GameObject>& note) {
        // Zero or less marks an idle timer. A timer at 0.01 with a frame of 0.016 drops to -0.006,
        // hides its note once and is skipped from then on. _notificationSeconds therefore has to
        // be above zero, or the note would stay up.
        if (timer <= 0.f) return;
        timer -= dt;
        if (timer <= 0.f && note) note->SetActive(false);
    };
    fade(killedTimer_, _onPlayerKilledUI);
    fade(taskTimer_, _taskCompletedUI);
    fade(sabotageTimer_, _sabotageUI);
    // Placed before the early returns below, so the notice also works before the character spawns
    // and after the game is over.
    UpdateReconnecting();
    if (online_) ListenToTasks();
    LevelManager* level = LevelManager::Instance(GetWorld());
    // Must run before the ability bars are updated, because it refreshes the stationOpen_ flag
    // that guards them.
    FollowStation();
    if (!_ready || !level || level->GameOver()) return;
    // Skipped while a station is open: UpdateAbilityBars would find a living crewmate's bar hidden
    // and switch it on again over the station.
    if (!stationOpen_) UpdateAbilityBars();
    if (!online_ || _timeOverTriggered) return;
    const double left = level->TimeLeft();
    if (Text* t = _timeLimitText.Get()) t->SetText(TimeLeftText(left, _timeUpText));
    // Tested ahead of the warning, so if the time falls from above the warning limit straight to
    // zero or below, only the time-over event fires. The flag makes it fire once and also stops
    // further updates of the time text.
    if (left <= 0.0) {
        _timeOverTriggered = true;
        _onTimeOver.Invoke();
        return;
    }
    // The flag limits the warning to one call, although the condition stays true for the rest of
    // the countdown.
    if (!_timeWarningTriggered && left <= _timeLimitWarning) {
        _timeWarningTriggered = true;
        _onTimeLimitWarning.Invoke();
        if (Text* t = _timeLimitText.Get()) t->_color = Color{1.f, 0.45f, 0.35f, 1.f};
    }
}

void MultiplayerUI::OnDestroy() {
    if (LevelManager* level = level_.Get()) {
        level->OnWinners.Remove(winnersSub_);
        level->OnPlayerSpawned.Remove(spawnSub_);
    }
    if (TasksManager* tasks = tasksManager_.Get()) tasks->_onTasksLockedSpecific.RemoveListener(sabotageSub_);
    RoomSession* network = network_.Get();
    // The size checks mirror how far Start got: the first id exists whenever there was a room, the
    // other two only in multiplayer.
    if (network && networkSubs_.size() >= 1) network->OnPlayerKilled.Remove(networkSubs_[0]);
    if (network && networkSubs_.size() >= 3) {
        network->OnPlayerDie.Remove(networkSubs_[1]);
        network->OnPlayerAdded.Remove(networkSubs_[2]);
    }
    // Looks the task source up again instead of keeping a pointer to it, so nothing is called if
    // it has already left the registry.
    if (taskSubscribed_)
        if (ITasksLeft* tasks = GetWorld().Registry().Get<ITasksLeft>()) tasks->RemoveTaskListener(taskSub_);
}

}  // namespace game::ui
