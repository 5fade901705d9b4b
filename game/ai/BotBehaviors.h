// The eight behaviours the bots' conduct graph is made of: wander to a point, chase and kill a
// crewmate, flee from an impostor, hide in a hiding spot, do tasks, go invisible, sabotage and
// stand idle. The four walking ones share the path following of RoamAroundBehavior. Bots act
// only as players do: movement and turning, the kill, hide and invisibility presses, task open
// and close requests and sabotage requests.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "game/ai/AiBehaviorBase.h"

namespace game {

class BaseTask;
class TaskList;

class RoamAroundBehavior : public AiBehaviorBase {
public:
    enum class roamType : int { PatrolPoints = 0, SabotagedTask = 1, IncompleteTask = 2 };

    const char* TypeName() const override { return "RoamAroundBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after reaching the destination"; }
    std::string AlternateBehaviorDescription() const override { return "What to do if the roam point doesn't exist"; }
    void OnStart(AiController& ai) const override;
    void OnExit(AiController& ai) const override {}
    void OnUpdate(AiController& ai) const override;
    void ReadParameters(BehaviorParams& params) override;

    float _pathUpdateRate = 1.f;
    float _stuckTimer = 0.5f;
    roamType _roamType = roamType::PatrolPoints;
    float _randomArea = 0.5f;
    static constexpr float _pointArriveDistance = 1.f;

    // ---- path following, shared with the other walking behaviours ----
    // False (and a new path asked for) while the last path is not complete; when it is, the
    // path is recomputed toward Target every _pathUpdateRate seconds.
    bool PathUpdate(AiController& ai) const;
    // Steers toward the next path point at full forward input, with the stuck test.
    void PerformPathInput(AiController& ai) const;
    // A bot still blocked after a new path and a turn: it forgets its opponent and goes to the
    // contingency list, or to the next list when the behaviour has no contingency.
    void GiveUpWalk(AiController& ai) const;
    // Full forward, turning right when the bot's once-a-second roll succeeds, else left.
    void MoveRandomly(AiController& ai) const;
    // The step is a think tick (the bot's think timer ran out).
    static bool ThinkTick(AiController& ai);
    // A deck station still to do (or a pair that needs fixing), drawn with `random`; none when
    // the whole deck is done.
    static BaseTask* RandomStationToDo(const TaskList& list, engine::Random& random);
    // The places a bot walks among: the spawner's patrol points online, the player spawn
    // points elsewhere.
    static std::vector<engine::Vector3> PatrolPoints(AiController& ai);
};

class ChaseCrewmateBehavior : public RoamAroundBehavior {
public:
    const char* TypeName() const override { return "ChaseCrewmateBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after killing the target"; }
    std::string ContingencyBehaviorDescription() const override { return "What to do after missing the target"; }
    void OnStart(AiController& ai) const override;
    void OnUpdate(AiController& ai) const override;
    void ReadParameters(BehaviorParams& params) override;

    float _forgetRate = 5.f;

private:
    // True when the bot left the behaviour (the target is gone or dead).
    bool AttackStep(AiController& ai) const;
};

class FleeImpostorBehavior : public RoamAroundBehavior {
public:
    const char* TypeName() const override { return "FleeImpostorBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after escaping the target"; }
    std::string AlternateBehaviorDescription() const override { return "What to do after becoming invisible"; }
    std::string ContingencyBehaviorDescription() const override { return "What to do if the enemy is really close"; }
    bool Evaluate(AiController& ai) const override;
    bool ValidateVision(AiController& ai) const override;
    void OnStart(AiController& ai) const override;
    void OnUpdate(AiController& ai) const override;
    void ReadParameters(BehaviorParams& params) override;

    float _safeDistance = 10.f;  // squared horizontal distance
    float _invisibilityChance = 0.75f;
    float _fleePointAnalyzis = 0.75f;
    float _dangerDistance = 5.f;
    float _refleeArriveDistance = 100.f;  // squared distance

private:
    // Turns invisible (true: the bot left the behaviour) or runs to the safest patrol point.
    bool Escape(AiController& ai) const;
};

class HideSpotBehavior : public RoamAroundBehavior {
public:
    const char* TypeName() const override { return "HideSpotBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after exiting the hiding spot"; }
    std::string AlternateBehaviorDescription() const override { return "What to do if the spot is not available"; }
    bool Evaluate(AiController& ai) const override;
    bool ValidateVision(AiController& ai) const override;
    void OnStart(AiController& ai) const override;
    void OnExit(AiController& ai) const override;
    void OnUpdate(AiController& ai) const override;
    void ReadParameters(BehaviorParams& params) override;

    float _hideSpotAnalyzis = 0.9f;
    float _hideSpotMinDuration = 5.f;
    float _hideSpotMaxDuration = 10.f;
};

class LookForTaskBehavior : public RoamAroundBehavior {
public:
    const char* TypeName() const override { return "LookForTaskBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after completing a task"; }
    std::string ContingencyBehaviorDescription() const override { return "What to do if there are no available tasks"; }
    bool Evaluate(AiController& ai) const override;
    void OnStart(AiController& ai) const override;
    void OnExit(AiController& ai) const override;
    void OnUpdate(AiController& ai) const override;
    void ReadParameters(BehaviorParams& params) override;

    float _nextTaskAnalyzis = 0.8f;
    float _distanceForInvisible = 9.f;  // squared distance
    float _invisibleChances = 0.75f;

    // The stations a bot would go to now: the challenge stations (or their pairs) that need
    // fixing; when none does, the deck's stations that are idle and not open.
    static std::vector<BaseTask*> Candidates(AiController& ai);

private:
    void GoTo(AiController& ai, BaseTask& task) const;
};

class GoInvisibleBehavior : public AiBehaviorBase {
public:
    const char* TypeName() const override { return "GoInvisibleBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after becoming invisible"; }
    std::string ContingencyBehaviorDescription() const override { return "What to do if cannot become invisible"; }
    bool Evaluate(AiController& ai) const override;
    void OnStart(AiController& ai) const override;
    void OnExit(AiController& ai) const override {}
    void OnUpdate(AiController& ai) const override {}
};

class SabotageBehavior : public AiBehaviorBase {
public:
    const char* TypeName() const override { return "SabotageBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after sabotaging a task"; }
    std::string ContingencyBehaviorDescription() const override { return "What to do if cannot sabotage tasks"; }
    void OnStart(AiController& ai) const override;
    void OnExit(AiController& ai) const override {}
    void OnUpdate(AiController& ai) const override {}
};

class IdleBehavior : public AiBehaviorBase {
public:
    const char* TypeName() const override { return "IdleBehavior"; }
    std::string NextBehaviorDescription() const override { return "What to do after the timer is over"; }
    void OnStart(AiController& ai) const override;
    void OnExit(AiController& ai) const override {}
    void OnUpdate(AiController& ai) const override;
    void ReadParameters(BehaviorParams& params) override;

    float _minDuration = 2.f;
    float _maxDuration = 6.f;
    float _rotationRate = 0.1f;
};

}  // namespace game
