#include "game/ai/AiControllerData.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"

namespace game {

void AiControllerData::Init(float thinkRate, engine::Random& random) {
    Target = PointA = engine::Vector3{0.f};
    TargetObject.Reset();
    Points.clear();
    Path.ClearCorners();
    Index = -1;
    // The remaining time is drawn from the world's generator so a seeded match replays exactly.
    ThinkRate.SetTime(thinkRate, true);
    ThinkRate.Tick(thinkRate - random.Range(0.f, thinkRate));
    Timer.SetTime(1.f, true);
    StuckTimer.SetTime(1.f, true);
    TimerC.SetTime(1.f, true);
    Opponent.Reset();
    PreviousOpponent.Reset();
    Evaluation = EvaluationB = false;
    Task.Reset();
    PathPoints.clear();
    TimeStamp = 0.0;
    StuckCount = 0;
}

}  // namespace game
