/*
 * Plays a growing sequence of symbols and checks the player's presses against it. NewSequence
 * draws the whole order at once, StartShowing begins a replay, and OpenedRoutine lights the first
 * _currentLevel + 1 symbols one by one. SendInput then takes over until the level is passed or a
 * wrong press draws a new order. _showingOrder says whose turn it is, and _currentIndex serves
 * both turns, so it returns to 0 at each change.
 */
#include "game/tasks/minigames/SimonSaysTask.h"

#include <stdexcept>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/runtime/AdvanceRangeField.h"
#include "game/runtime/TimerField.h"
#include "game/tasks/minigames/MinigameSupport.h"

namespace engine {
// The levels in scene data: [{"_simonIndicator": path, "_playerIndicator": path}, ...].
template <>
struct FieldCodec<std::vector<game::SimonSaysTask::IndicatorGroup>> {
    // The number of entries sets the number of levels and the length of the sequence. Either
    // indicator may be absent; its reference stays unset and SetLit skips it.
    static void Read(const Json& j, std::vector<game::SimonSaysTask::IndicatorGroup>& value, LoadContext& ctx) {
        if (!j.is_array()) throw std::invalid_argument("expected an array of {_simonIndicator, _playerIndicator}");
        value.clear();
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (j[i].contains("_simonIndicator"))
                FieldCodec<Ref<GameObject>>::Read(j[i]["_simonIndicator"], value[i]._simonIndicator, ctx);
            if (j[i].contains("_playerIndicator"))
                FieldCodec<Ref<GameObject>>::Read(j[i]["_playerIndicator"], value[i]._playerIndicator, ctx);
        }
    }
    static Json Write(const std::vector<game::SimonSaysTask::IndicatorGroup>& value) {
        Json out = Json::array();
        for (const auto& g : value)
            out.push_back({{"_simonIndicator", FieldCodec<Ref<GameObject>>::Write(g._simonIndicator)},
                           {"_playerIndicator", FieldCodec<Ref<GameObject>>::Write(g._playerIndicator)}});
        return out;
    }
};
}  // namespace engine

namespace game {

namespace {
void SetLit(const engine::Ref<engine::GameObject>& light, bool lit) {
    if (engine::GameObject* o = light.Get()) o->SetActive(lit);
}
}  // namespace

float SimonSaysTask::SymbolPitch(std::int32_t symbol) const {
    // Spreads the tones evenly over the buttons, or over the steps when no buttons are set. With
    // four buttons and a range of 0.5 to 1.5, symbol 0 gets 0.75 and symbol 3 gets 1.5. With
    // neither list filled, the top of the range is used.
    const size_t buttons = _playerButtons.empty() ? _steps.size() : _playerButtons.size();
    const float at = buttons ? float(symbol + 1) / float(buttons) : 1.f;
    return _buttonsPitch.MinRange() + (_buttonsPitch.MaxRange() - _buttonsPitch.MinRange()) * at;
}

void SimonSaysTask::NewSequence() {
    _currentLevel = 0;
    _order.clear();
    engine::Random& random = GetWorld().Random();
    for (auto& group : _progressIndicators) {
        // One symbol is drawn per progress group, so _order and _progressIndicators share their
        // indices. SendInput relies on this when it lights a group by _currentIndex.
        _order.push_back(random.Range(0, static_cast<int>(_steps.size())));
        SetLit(group._simonIndicator, false);
        SetLit(group._playerIndicator, false);
    }
    StartShowing();
}

void SimonSaysTask::StartShowing() {
    _showingOrder = true;
    _currentIndex = 0;
    // Starts from a dark pause with both delays at full length, whatever the last replay or press
    // left behind. The steps, player marks and press mark go dark, but the _simonIndicator lights
    // stay, as they show the levels already passed.
    lit_ = false;
    _delayOrderShow.Reset();
    _delayOrderHide.Reset();
    for (auto& step : _steps) SetLit(step, false);
    for (auto& group : _progressIndicators) SetLit(group._playerIndicator, false);
    SetLit(_pressFeedback, false);
}

void SimonSaysTask::ShowStep(std::int32_t symbol, bool lit) {
    // A symbol without a step object is skipped here; its tone and its time in the sequence
    // remain.
    if (symbol >= 0 && symbol < static_cast<std::int32_t>(_steps.size())) SetLit(_steps[static_cast<size_t>(symbol)], lit);
}

void SimonSaysTask::OpenedRoutine() {
    // Idle during the player's turn. An empty order also stops here, before it is indexed below.
    if (!_showingOrder || _order.empty()) return;
    const float dt = GetWorld().Time().DeltaTime();
    const std::int32_t symbol = _order[static_cast<size_t>(_currentIndex)];
    if (!lit_) {
        // A dark pause, then the symbol lights with its tone.
        if (!_delayOrderShow.Tick(dt)) return;
        ShowStep(symbol, true);
        lit_ = true;
        // Restarted as the symbol lights, so its lit time counts from this frame.
        _delayOrderHide.Reset();
        PlayStationSound(_correctAudio.Get(), SymbolPitch(symbol));
        return;
    }
    if (!_delayOrderHide.Tick(dt)) return;
    ShowStep(symbol, false);
    lit_ = false;
    ++_currentIndex;
    // Level 0 ends after one symbol and level 2 after three. The index then goes back to 0 to
    // count the player's presses.
    if (_currentIndex > _currentLevel) {
        _showingOrder = false;
        _currentIndex = 0;
    } else {
        _delayOrderShow.Reset();
    }
}

void SimonSaysTask::Fail() {
    BaseTask::Fail();
    PlayStationSound(_wrongAudio.Get());
    // Draws a fresh order and returns to level 0 with its lights dark, so a mistake at any level
    // costs all progress.
    NewSequence();
}

void SimonSaysTask::MoveFeedbackOnto(engine::GameObject& button) {
    engine::GameObject* feedback = _pressFeedback.Get();
    if (!feedback) return;
    auto* mark = feedback->GetComponent<engine::RectTransform>();
    auto* target = button.GetComponent<engine::RectTransform>();
    if (mark && target) {
        // UI buttons: take the button's place in the layout.
        mark->_anchorMin = target->_anchorMin;
        mark->_anchorMax = target->_anchorMax;
        mark->_pivot = target->_pivot;
        mark->_anchoredPosition = target->_anchoredPosition;
    } else {
        feedback->GetTransform().SetPosition(button.GetTransform().Position());
    }
    // Shown after it has been moved, so it does not appear on the previous button first. SendInput
    // leaves it lit until the next press moves it or StartShowing hides it.
    feedback->SetActive(true);
}

void SimonSaysTask::SendInput(std::int32_t id) {
    if (_showingOrder || !Opened()) return;
    // Blocks presses after the last level: with three groups the final press leaves _currentIndex
    // at 3, equal to the size. It also covers an empty order.
    if (_currentIndex >= static_cast<std::int32_t>(_order.size())) return;
    if (id != _order[static_cast<size_t>(_currentIndex)]) {
        Fail();
        return;
    }
    SetLit(_progressIndicators[static_cast<size_t>(_currentIndex)]._playerIndicator, true);
    // The press mark needs a button object for this id; without one the press still counts.
    if (id >= 0 && id < static_cast<std::int32_t>(_playerButtons.size()))
        if (engine::GameObject* button = _playerButtons[static_cast<size_t>(id)].Get()) MoveFeedbackOnto(*button);
    PlayStationSound(_correctAudio.Get(), SymbolPitch(id));
    ++_currentIndex;
    // At level 1 the first press leaves the index at 1 and waits; the second makes it 2 and passes
    // the level.
    if (_currentIndex <= _currentLevel) return;
    // The level is passed.
    for (auto& group : _progressIndicators) SetLit(group._playerIndicator, false);
    // Must come before the increment, which would otherwise light the next level's indicator, or
    // index past the end on the last level.
    SetLit(_progressIndicators[static_cast<size_t>(_currentLevel)]._simonIndicator, true);
    ++_currentLevel;
    if (_currentLevel < static_cast<std::int32_t>(_progressIndicators.size()))
        StartShowing();
    else
        SetProgress(1.f);
}

// _order, _currentLevel and _currentIndex are not registered, because NewSequence and StartShowing
// set them at run time.
void RegisterSimonSaysTask(engine::World& world) {
    world.Types()
        .Register<SimonSaysTask, BaseTask>("SimonSaysTask")
        .Field("_progressIndicators", &SimonSaysTask::_progressIndicators)
        .Field("_steps", &SimonSaysTask::_steps)
        .Field("_playerButtons", &SimonSaysTask::_playerButtons)
        .Field("_delayOrderShow", &SimonSaysTask::_delayOrderShow)
        .Field("_delayOrderHide", &SimonSaysTask::_delayOrderHide)
        .Field("_pressFeedback", &SimonSaysTask::_pressFeedback)
        .Field("_correctAudio", &SimonSaysTask::_correctAudio)
        .Field("_wrongAudio", &SimonSaysTask::_wrongAudio)
        .Field("_buttonsPitch", &SimonSaysTask::_buttonsPitch)
        .Method("SendInput", &SimonSaysTask::SendInput);
}

}  // namespace game
