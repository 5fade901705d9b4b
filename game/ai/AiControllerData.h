// A bot's memory: where its path leads and how far along it is, its timers, the player it reacts
// to and the station it walks to. Every behaviour of one bot shares it; the behaviour assets
// themselves keep nothing per bot.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/nav/NavMeshTypes.h"
#include "game/runtime/Timer.h"

namespace engine {
class GameObject;
class Random;
}  // namespace engine

namespace game {

class BaseTask;
class NetworkedPlayer;

struct AiControllerData {
    engine::Vector3 Target{0.f};
    engine::Ref<engine::GameObject> TargetObject;
    engine::Vector3 PointA{0.f};
    std::vector<engine::Vector3> Points;
    engine::NavMeshPath Path;
    std::int32_t Index = -1;
    Kelvane::Utilities::Timer ThinkRate;
    Kelvane::Utilities::Timer Timer;
    Kelvane::Utilities::Timer StuckTimer;
    Kelvane::Utilities::Timer TimerC;
    engine::Ref<NetworkedPlayer> Opponent;
    engine::Ref<NetworkedPlayer> PreviousOpponent;
    bool Evaluation = false;
    bool EvaluationB = false;
    engine::Ref<BaseTask> Task;
    std::vector<engine::Vector3> PathPoints;
    double TimeStamp = 0.0;
    // Stuck timer run-outs in a row without moving: a bot that stays blocked through a new path
    // and a turn is trapped (shut in, wedged) and gives its walk up.
    std::int32_t StuckCount = 0;

    // Fresh memory. The think timer starts at a random point of its period so that many bots
    // spread their decisions over different steps.
    void Init(float thinkRate, engine::Random& random);
};

}  // namespace game
