// The station that shows a sequence of lit symbols and has the player repeat it, one symbol
// longer each level: level L shows and asks for the first L + 1 symbols. A wrong press fails the
// station and deals a new sequence from the first level.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "game/runtime/AdvanceRange.h"
#include "game/runtime/Timer.h"
#include "game/tasks/BaseTask.h"

namespace engine {
class AudioSource;
class GameObject;
class World;
}  // namespace engine

namespace game {

class SimonSaysTask : public BaseTask {
public:
    struct IndicatorGroup {
        engine::Ref<engine::GameObject> _simonIndicator;   // lit when the level is passed
        engine::Ref<engine::GameObject> _playerIndicator;  // lit for each right press in the level
    };

    // The player's press of symbol `id`; ignored while the sequence is shown or the station is
    // not open.
    void SendInput(std::int32_t id);
    void Fail() override;

    const std::vector<std::int32_t>& Order() const { return _order; }
    std::int32_t CurrentLevel() const { return _currentLevel; }
    std::int32_t CurrentIndex() const { return _currentIndex; }
    bool ShowingOrder() const { return _showingOrder; }
    // The tone of a symbol: from the range's minimum to its maximum over the buttons.
    float SymbolPitch(std::int32_t symbol) const;

    std::vector<IndicatorGroup> _progressIndicators;
    std::vector<engine::Ref<engine::GameObject>> _steps;
    std::vector<engine::Ref<engine::GameObject>> _playerButtons;
    Kelvane::Utilities::Timer _delayOrderShow{0.5f}, _delayOrderHide{0.5f};
    engine::Ref<engine::GameObject> _pressFeedback;
    engine::Ref<engine::AudioSource> _correctAudio, _wrongAudio;
    Kelvane::Utilities::AdvanceRange _buttonsPitch{0.9f, 1.1f};
    std::vector<std::int32_t> _order;
    std::int32_t _currentLevel = 0;
    std::int32_t _currentIndex = 0;
    bool _showingOrder = false;

protected:
    void InternalOpen() override { NewSequence(); }
    void OpenedRoutine() override;

private:
    void NewSequence();
    void StartShowing();
    void ShowStep(std::int32_t symbol, bool lit);
    void MoveFeedbackOnto(engine::GameObject& button);
    bool lit_ = false;
};

void RegisterSimonSaysTask(engine::World& world);

}  // namespace game
