// The lobby's match start as far as the match flow needs it, without any window: it carries the
// settings holder into the room, runs the start countdown on every machine (shortened by the
// time since the host's request, so a late joiner catches up), and on the host confirms the
// start when the countdown ends. With `_autoStart` the host presses start by itself once every
// player in the room has a character (automatic play and tests). The lobby window adds the
// controls and texts on top of the same steps. The lobby's countdown is in the world's registry
// while it lives: the lobby window and the bot fill reach it through Instance() every frame
// instead of looking through the scenes.
#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "game/runtime/Timer.h"

namespace engine {
class World;
}

namespace game {

class LobbyCountdown : public engine::Component {
public:
    static void Register(engine::World& world);
    // The lobby's countdown, null outside the lobby (and while it is disabled or being destroyed).
    static LobbyCountdown* Instance(engine::World& world);

    // Host: draws the impostors and asks the match controller to start (event 7).
    void StartMatch();
    // Host, the lobby's START: fills the free seats with bots first (with `_fillFreeSeats`) and
    // draws the sides among the people and the bots, then starts as above.
    void StartFillingFreeSeats();
    // Host: cancels a running countdown (event 8 false).
    void CancelMatch();
    const Kelvane::Utilities::Timer& Countdown() const { return _startMatchCountdown; }
    bool Started() const { return started_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Scene values.
    float _countdownSeconds = 5.f;
    bool _autoStart = false;
    int _minPlayers = 2;
    bool _fillFreeSeats = true;

private:
    void OnCountdownStarted(double timestamp);
    void OnMatchStartConfirmed(bool confirmed);
    void SetupSettings();
    bool EveryoneSpawned() const;

    Kelvane::Utilities::Timer _startMatchCountdown;
    bool started_ = false;
    bool loading_ = false;
    bool subscribed_ = false;
    void Subscribe();
    engine::SubscriptionId countdownSub_ = 0;
    engine::SubscriptionId confirmSub_ = 0;
};

}  // namespace game
