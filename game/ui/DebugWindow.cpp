/*
 * Runs the debug window: traffic figures, network simulation, handing the local character to a
 * bot, screenshots and key shortcuts. Update polls the panels and sets the client to match, so the
 * statistics run while their panel is visible and the simulation while its own is. The sliders
 * write into the client's simulation settings whether or not the simulation is on. A picture
 * without the UI takes three frames, with _UIDisabled and _enabledCanvases carrying the state from
 * one to the next.
 */
#include "game/ui/DebugWindow.h"

#include <chrono>
#include <filesystem>

#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/ui/DebugTexts.h"
#include "game/ui/TrafficGraph.h"
#include "game/ui/UiProviders.h"
#include "net/client/RoomClient.h"

namespace game::ui {

using namespace engine;

void DebugWindow::Register(World& world) {
    world.Types().Register<TrafficGraph>("TrafficGraph").Field("_samples", &TrafficGraph::_samples);
    world.Types()
        .Register<DebugWindow>("DebugWindow")
        .Field("_botBehaviors", &DebugWindow::_botBehaviors)
        .Field("_screenshotKey", &DebugWindow::_screenshotKey)
        .Field("_UIlessScreenshotKey", &DebugWindow::_UIlessScreenshotKey)
        .Field("_screenshotSizeMultiplier", &DebugWindow::_screenshotSizeMultiplier)
        .Field("_shortcuts", &DebugWindow::_shortcuts)
        .Method("ShowDebugWindow", &DebugWindow::ShowDebugWindow)
        .Method("Refresh", &DebugWindow::Refresh)
        .Method("ResetTrafficStats", &DebugWindow::ResetTrafficStats)
        .Method("SetLag", &DebugWindow::SetLag)
        .Method("SetJitter", &DebugWindow::SetJitter)
        .Method("SetPercentageLoss", &DebugWindow::SetPercentageLoss)
        .Method("SetBotType", &DebugWindow::SetBotType);
}

void DebugWindow::Start() {
    // A container that is already set is used as it is.
    if (!_windowContainer) Build();
    ShowDebugWindow(false);
    // With the panels hidden, the first Update finds statistics and simulation unwanted and
    // switches them off.
    for (auto* panel : {&_networkStatsCointainer, &_networkSimulatorContainer, &_botModeContainer})
        if (GameObject* p = panel->Get()) p->SetActive(false);
    // Ties a slider to one of the setters through a member pointer; a slider that is not there is
    // skipped.
    auto listen = [this](const Ref<Slider>& slider, void (DebugWindow::*set)(float)) {
        if (Slider* s = slider.Get()) s->onValueChanged.AddListener([this, set](float v) { (this->*set)(v); });
    };
    listen(_simulatorLag, &DebugWindow::SetLag);
    listen(_simulatorJitter, &DebugWindow::SetJitter);
    listen(_simulatorLossPercentage, &DebugWindow::SetPercentageLoss);
    if (Dropdown* d = _botModeType.Get()) {
        d->ClearOptions();
        // Takes index 0, so the first behaviour is option 1; SetBotType subtracts the one again.
        d->AddOption("---");
        for (const std::string& name : BehaviourNames()) d->AddOption(name);
        d->onValueChanged.AddListener([this](int index) { SetBotType(index); });
    }
}

// A list set on the component wins over the bot provider's. Start and SetBotType both read the
// names here, so the dropdown's indices match them as long as the list stays the same.
std::vector<std::string> DebugWindow::BehaviourNames() {
    if (!_botBehaviors.empty()) return _botBehaviors;
    if (auto* bots = GetWorld().Provider<IBotTakeover>(kBotTakeoverName)) return bots->BehaviourNames();
    return {};
}

net::RoomClient* DebugWindow::Client() const {
    // A client set directly on the window goes before the network manager's.
    if (client_) return client_;
    NetworkManager* network = NetworkManager::Instance(const_cast<World&>(GetWorld()));
    return network ? &network->Client() : nullptr;
}

void DebugWindow::ShowDebugWindow(bool show) {
    _showingDebugWindow = show;
    if (GameObject* w = _windowContainer.Get()) w->SetActive(show);
    if (GameObject* t = _windowToggler.Get()) t->SetActive(!show);
    Refresh();
}

void DebugWindow::Refresh() {
    // The window, then its panels a frame apart: each sizes itself from the one laid out before.
    StartRoutine([](DebugWindow* self) -> Routine {
        // Each object is looked up after the wait before it, so one destroyed in the meantime is
        // skipped.
        for (auto* obj : {&self->_windowContainer, &self->_networkStatsCointainer, &self->_botModeContainer}) {
            if (GameObject* o = obj->Get())
                if (auto* rect = o->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rect);
            co_await NextFrame{};
        }
    }(this));
}

// Panel 0 is the statistics, 1 the simulator and 2 the bot mode; other numbers are ignored. The
// client follows a change to 0 or 1 at the next Update.
void DebugWindow::ShowPanel(int panel, bool show) {
    Ref<GameObject>* panels[] = {&_networkStatsCointainer, &_networkSimulatorContainer, &_botModeContainer};
    if (panel < 0 || panel > 2) return;
    if (GameObject* p = panels[panel]->Get()) p->SetActive(show);
}

void DebugWindow::Update() {
    net::RoomClient* client = Client();
    UpdateStatistics(client);
    UpdateSimulator(client);
    UpdateScreenshots();
    UpdateShortcuts();
}

void DebugWindow::UpdateStatistics(net::RoomClient* client) {
    GameObject* panel = _networkStatsCointainer.Get();
    if (!client) return;
    if (!panel || !panel->ActiveInHierarchy()) {
        _lastMessageCount = 0;
        // Keeps a full second on the timer, so the first sample comes one second after the panel
        // opens.
        _countTimer = 1.f;
        client->SetTrafficStatsEnabled(false);
        return;
    }
    client->SetTrafficStatsEnabled(true);
    const net::TrafficStats& stats = client->Stats();
    // Unscaled time keeps the sample at a real second when the game is slowed or paused.
    _countTimer -= GetWorld().Time().UnscaledDeltaTime();
    if (_countTimer <= 0.f) {
        const auto total = std::int64_t(stats.TotalMessages());
        const auto outBytes = std::int64_t(stats.outgoing.bytes);
        // The totals only give a rate as a difference: 130 messages now against 100 at the last
        // sample is 30 for this second.
        _currentMessageDisplayCount = total - _lastMessageCount;
        _currentOutogoingDisplayCount = outBytes - _lastOutgoingCount;
        _lastMessageCount = total;
        _lastOutgoingCount = outBytes;
        // Adding instead of setting 1 carries the overshoot along: a timer at -0.02 goes on from
        // 0.98, so the samples do not drift.
        _countTimer += 1.f;
        if (TrafficGraph* g = messagesGraph_.Get()) g->Push(double(_currentMessageDisplayCount));
        if (TrafficGraph* g = bytesGraph_.Get()) g->Push(double(_currentOutogoingDisplayCount));
    }
    const std::int64_t seconds = TrafficSeconds(client->TrafficStatsElapsedMs());
    auto set = [](const Ref<Text>& text, std::string line) {
        if (Text* t = text.Get()) t->SetText(std::move(line));
    };
    set(_totalMessageCount, TrafficTotalsLine(stats, _currentMessageDisplayCount));
    set(_elapsedTime, TrafficElapsedLine(seconds));
    set(_average, TrafficAverageLine(stats, seconds));
    set(_incomingStats, stats.incoming.ToString());
    set(_outgoingStats,
        stats.outgoing.ToString() + " (Avr: " + std::to_string(_currentOutogoingDisplayCount) + "/s)");
    set(_healthStats,
        HealthLine(stats, {client->RoundTripTimeMs(), client->RoundTripTimeVarianceMs(), client->ResentReliable()}));
}

void DebugWindow::UpdateSimulator(net::RoomClient* client) {
    if (!client) return;
    GameObject* panel = _networkSimulatorContainer.Get();
    // ActiveInHierarchy also turns false when a parent is hidden, which ends the simulation even
    // though the panel's own flag is still on.
    const bool on = panel && panel->ActiveInHierarchy();
    // The client is called on a change, not every frame.
    if (client->NetworkSimulationEnabled() != on) client->SetNetworkSimulation(on);
}

void DebugWindow::SetLag(float amount) {
    if (net::RoomClient* c = Client()) {
        auto& s = c->SimulationSettings();
        // The fraction is dropped and both directions get the same value: 50.7 sets 50 ms for
        // incoming and 50 ms for outgoing. SetJitter and SetPercentageLoss work the same way.
        s.incoming.lagMs = s.outgoing.lagMs = double(int(amount));
    }
}

void DebugWindow::SetJitter(float amount) {
    if (net::RoomClient* c = Client()) {
        auto& s = c->SimulationSettings();
        s.incoming.jitterMs = s.outgoing.jitterMs = double(int(amount));
    }
}

void DebugWindow::SetPercentageLoss(float amount) {
    if (net::RoomClient* c = Client()) {
        auto& s = c->SimulationSettings();
        s.incoming.lossPercent = s.outgoing.lossPercent = double(int(amount));
    }
}

void DebugWindow::ResetTrafficStats() {
    if (net::RoomClient* c = Client()) {
        c->ResetTrafficStats();
        c->SetTrafficStatsEnabled(true);
    }
    // The last counts must return to 0 with the client's totals; a count of 500 kept against a new
    // total of 20 would show -480 for the second.
    _lastMessageCount = _lastOutgoingCount = 0;
    for (auto* g : {messagesGraph_.Get(), bytesGraph_.Get()})
        if (g) g->Clear();
}

// Prefers the network's local player and falls back to the level's player, for play without a
// networked one. Null when neither exists.
GameObject* DebugWindow::LocalCharacter() const {
    World& world = const_cast<World&>(GetWorld());
    if (NetworkManager* network = NetworkManager::Instance(world))
        if (NetworkedPlayerBase* local = network->LocalPlayer()) return &local->GetGameObject();
    if (LevelManager* level = LevelManager::Instance(world)) return level->Player();
    return nullptr;
}

// Hands the local character to the chosen bot or takes it back. botBehaviour_ is the state: empty
// means that no brain was installed from here, so "---" has nothing to undo.
void DebugWindow::SetBotType(int index) {
    GameObject* character = LocalCharacter();
    auto* player = character ? character->GetComponent<NetworkedPlayer>() : nullptr;
    if (!player) {
        GetWorld().Logger().Warning("Debug window: there is no local character to hand to a bot");
        return;
    }
    auto* bots = GetWorld().Provider<IBotTakeover>(kBotTakeoverName);
    if (index <= 0) {
        if (botBehaviour_.empty()) return;
        // Undoes the steps below in reverse: the brain goes first, then the AI flag.
        if (bots) bots->RemoveBrain(*character);
        player->SetAiControlled(false);
        botBehaviour_.clear();
        return;
    }
    // A brain already drives the player: "---" comes first.
    if (!botBehaviour_.empty()) return;
    const std::vector<std::string> names = BehaviourNames();
    // The index counts from 1 here, so with three names 1 to 3 are valid, and 1 picks names[0].
    if (size_t(index) > names.size()) return;
    botBehaviour_ = names[size_t(index) - 1];
    player->SetAiControlled(true);
    if (bots) bots->InstallBrain(*character, botBehaviour_);
}

// The key for a picture without the UI hides the canvases and returns; the next frame gets past
// the first test because _UIDisabled is set, and takes the picture without another key press.
void DebugWindow::UpdateScreenshots() {
    const Input& input = Input::Of(GetWorld());
    if (!_UIDisabled && input.GetKeyDown(_UIlessScreenshotKey)) {
        // Hidden now; the picture is taken next frame, once the UI is gone from the screen.
        for (Canvas* canvas : GetWorld().FindObjectsOfType<Canvas>())
            if (canvas->IsActiveAndEnabled()) {
                // Canvases that were already off are not recorded, so restoring does not switch
                // them on.
                canvas->SetEnabled(false);
                _enabledCanvases.emplace_back(canvas);
            }
        _UIDisabled = true;
        return;
    }
    if (input.GetKeyDown(_screenshotKey) || _UIDisabled) TakeScreenshot();
}

void DebugWindow::TakeScreenshot() {
    World& world = GetWorld();
    const std::string folder = world.GetPaths().persistentDataPath + "/Screenshots";
    std::error_code ec;
    // With an error code the call reports a failure there instead of throwing out of Update.
    std::filesystem::create_directories(folder, ec);
    const std::string path =
        folder + "/" + ScreenshotName(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())) + ".png";
    lastScreenshot_ = path;
    if (auto* renderer = world.Registry().Get<RenderSystem>()) {
        // With the UI the picture is the screen as shown; without it, the scene drawn larger.
        renderer->RequestScreenshot(path, _UIDisabled ? _screenshotSizeMultiplier : 1);
    }
    world.Logger().Info("Saving Screenshot in: " + path);
    if (!_UIDisabled) return;
    // Cleared at once, or the next frame would take a second picture.
    _UIDisabled = false;
    // The picture is only requested above, so the canvases stay hidden until the next frame. The
    // window is passed as a parameter because the coroutine keeps its parameters, while a capture
    // would be lost with the temporary lambda.
    StartRoutine([](DebugWindow* self) -> Routine {
        co_await NextFrame{};
        for (auto& canvas : self->_enabledCanvases)
            if (Canvas* c = canvas.Get()) c->SetEnabled(true);
        self->_enabledCanvases.clear();
    }(this));
}

void DebugWindow::UpdateShortcuts() {
    const TouchKit& kit = TouchKit::Of(GetWorld());
    // An entry without a key is skipped, so its event does not fire from here.
    for (ShortcutData& s : _shortcuts)
        if (s._key != KeyCode::None && kit.GetKeyDown(s._key)) s._event.Invoke();
}

}  // namespace game::ui

namespace engine {

void FieldCodec<std::vector<game::ui::ShortcutData>>::Read(const Json& j, std::vector<game::ui::ShortcutData>& value,
                                                           LoadContext& ctx) {
    if (!j.is_array()) throw std::invalid_argument("shortcuts are a list of {\"_key\": k, \"_event\": [...]}");
    value.clear();
    // Sized once, so the entries do not move in memory while their listeners are read into them.
    value.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_object()) throw std::invalid_argument("a shortcut is {\"_key\": k, \"_event\": [...]}");
        // A missing key keeps the entry's default, and a missing event reads as an empty list.
        if (j[i].contains("_key")) FieldCodec<KeyCode>::Read(j[i]["_key"], value[i]._key, ctx);
        ReadSceneListeners(j[i].value("_event", Json::array()), value[i]._event, ctx);
    }
}

// Writes one object per shortcut in list order, with the key by name; an empty list gives an empty
// array.
Json FieldCodec<std::vector<game::ui::ShortcutData>>::Write(const std::vector<game::ui::ShortcutData>& value) {
    Json out = Json::array();
    for (auto& s : value)
        out.push_back({{"_key", KeyName(s._key)}, {"_event", FieldCodec<SceneEvent<>>::Write(s._event)}});
    return out;
}

}  // namespace engine
