// The campaign monster: its tunables (raised per level from the level data), its noises, its
// chase state and its kill (freeze the victim, turn both bodies toward each other, pull the
// victim onto the pivot in front of it and hold it there). Its decisions are the behaviour tree's
// (content/behaviours/Monster.json); the tree reads the tunables as the properties below and
// acts through the leaves of MonsterLeaves.h.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/match/CampaignProviders.h"
#include "game/runtime/AdvanceRange.h"
#include "game/runtime/IUpdateable.h"
#include "game/runtime/Timer.h"

namespace engine {
class AudioSource;
class CharacterLocomotion;
class GameObject;
class NavMeshAgent;
class Transform;
class World;
}  // namespace engine

namespace game {

// One kill at a time among all the campaign's monsters of a world.
struct MonsterKillState {
    bool killInProgress = false;
    static MonsterKillState& Of(engine::World& world);
};

class ImpostorAI : public engine::Component,
                   public Kelvane::Tools::IUpdateable,
                   public engine::bt::IVariableSource,
                   public ICampaignMonster {
public:
    static void Register(engine::World& world);

    // ---- chase and kill ----
    void SetChaseTarget(engine::GameObject* target);
    void FreezeTarget(engine::GameObject* target) { FreezeTarget(target, false); }
    void FreezeTarget(engine::GameObject* target, bool disableLocomotion);
    void KillPlayer();
    void ResetKillState();
    void SetVictimPivot(engine::Transform* pivot) { _victimPivot = pivot; }
    void SetPatrolPointsContainer(engine::Transform* container) override { PatrolPointsContainer = container; }
    // Adds the level's bonuses to the base tunables.
    void GenerateStats();

    // ---- ICampaignMonster ----
    engine::Callback<>& OnKillPlayer() override { return killCallback_; }
    void StopMonster() override;

    // ---- the tree's view ----
    bool ReadProperty(std::string_view name, engine::bt::Value& out) const override;

    // ---- state ----
    bool Chasing() const { return _chasingTarget; }
    bool Killing() const { return _killing; }
    bool VictimAttached() const { return _victimAttached; }
    engine::GameObject* Victim() const;
    engine::GameObject* Target() const { return _target.Get(); }
    const std::vector<engine::Ref<engine::GameObject>>& PatrolPoints() const { return _patrolPoints; }
    float PatrolSpeed() const { return _patrolSpeed; }
    float PursueSpeed() const { return _pursueSpeed; }
    float RoamRange() const { return _roamRange; }
    float WaitBeforeRoaming() const { return _waitBeforeRoaming; }
    float KillRange() const { return _killRange; }
    // How many spotting noises played (a chase started or ended).
    int SpottingNoises() const { return spottingNoises_; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void ManagedUpdate() override;
    void ManagedFixedUpdate() override;

    // Scene values (the template's).
    std::string _targetTag = "Player";
    float _patrolSpeed = 10.f;
    float _pursueSpeed = 10.f;
    float _pauseDuration = 2.5f;
    float _chanceToPause = 30.f;
    float _timeBeforePatrolChange = 40.f;
    float _roamRange = 30.f;
    float _tensionRange = 10.f;
    float _waitBeforeRoaming = 8.f;
    float _sightRange = 14.f;  // how far it sees the player along a clear line
    engine::Ref<engine::Transform> PatrolPointsContainer;
    float _tensionTime = 2.f;
    float _searchDuration = 2.f;
    float _killRange = 1.f;
    float _killRotationSpeed = 5.f;
    engine::SceneEvent<> _onKillPlayer;  // "OnKillPlayer" in templates
    engine::Ref<engine::Transform> _victimPivot;
    Kelvane::Utilities::AdvanceRange _noisesPitch{0.9f, 1.1f};
    Kelvane::Utilities::AdvanceRange _idleNoisesRate{1.f, 5.f};
    Kelvane::Utilities::AdvanceRange _chaseNoisesRate{1.f, 5.f};
    std::vector<engine::AudioClipPtr> _idleNoises;
    std::vector<engine::AudioClipPtr> _chaseNoises;
    engine::AudioClipPtr _killNoise;
    float _killNoiseDelay = 1.f;
    engine::AudioClipPtr _spottingNoise;

private:
    engine::Routine KillNoiseRoutine();
    void PlayNoise(const engine::AudioClipPtr& clip);
    void RestartNoiseTimer();
    void KillStep();

    std::vector<engine::Ref<engine::GameObject>> _patrolPoints;
    engine::Ref<engine::GameObject> _target;
    engine::Ref<engine::AudioSource> _audio;
    engine::Ref<engine::NavMeshAgent> agent_;
    Kelvane::Utilities::Timer _currentNoiseRate{0.f};
    engine::Ref<engine::GameObject> _currentVictim;
    engine::Ref<engine::CharacterLocomotion> victimLocomotion_;
    engine::Ref<engine::GameObject> _chaseTarget;
    bool _chasingTarget = false;
    bool _killing = false;
    bool _victimAttached = false;
    bool registered_ = false;
    int spottingNoises_ = 0;
    engine::Callback<> killCallback_;
};

}  // namespace game
