/*
 * Carries out what the behaviour tree decides and feeds it the numbers it decides with. Start
 * settles the tunables, patrol points and target, then has the tree read them again through
 * ReadProperty. SetChaseTarget switches between the idle and chase noises that ManagedUpdate plays
 * on a timer. FreezeTarget begins a kill by setting _killing, which silences those noises and lets
 * ManagedFixedUpdate run KillStep until ResetKillState clears it. Both managed updates come from
 * the update dispatcher, so the monster has to be registered there to make noise or hold a victim.
 */
#include "game/ai/ImpostorAI.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/runtime/AdvanceRangeField.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/ai/KillHold.h"
#include "game/match/LevelManager.h"
#include "game/runtime/UpdateManager.h"


namespace game {

// Created on first request and kept in the world's registry, so the monsters of one world see the
// same flag.
MonsterKillState& MonsterKillState::Of(engine::World& world) {
    if (auto* s = world.Registry().Get<MonsterKillState>()) return *s;
    return world.Registry().Emplace<MonsterKillState>();
}

void ImpostorAI::Register(engine::World& world) {
    world.Types()
        .Register<ImpostorAI>("ImpostorAI")
        .Field("_targetTag", &ImpostorAI::_targetTag)
        .Field("_patrolSpeed", &ImpostorAI::_patrolSpeed)
        .Field("_pursueSpeed", &ImpostorAI::_pursueSpeed)
        .Field("_pauseDuration", &ImpostorAI::_pauseDuration)
        .Field("_chanceToPause", &ImpostorAI::_chanceToPause)
        .Field("_timeBeforePatrolChange", &ImpostorAI::_timeBeforePatrolChange)
        .Field("_roamRange", &ImpostorAI::_roamRange)
        .Field("_tensionRange", &ImpostorAI::_tensionRange)
        .Field("_waitBeforeRoaming", &ImpostorAI::_waitBeforeRoaming)
        .Field("_sightRange", &ImpostorAI::_sightRange)
        .Field("PatrolPointsContainer", &ImpostorAI::PatrolPointsContainer)
        .Field("_tensionTime", &ImpostorAI::_tensionTime)
        .Field("_searchDuration", &ImpostorAI::_searchDuration)
        .Field("_killRange", &ImpostorAI::_killRange)
        .Field("_killRotationSpeed", &ImpostorAI::_killRotationSpeed)
        .Field("OnKillPlayer", &ImpostorAI::_onKillPlayer)
        .Field("_victimPivot", &ImpostorAI::_victimPivot)
        .Field("_noisesPitch", &ImpostorAI::_noisesPitch)
        .Field("_idleNoisesRate", &ImpostorAI::_idleNoisesRate)
        .Field("_chaseNoisesRate", &ImpostorAI::_chaseNoisesRate)
        .Field("_idleNoises", &ImpostorAI::_idleNoises)
        .Field("_chaseNoises", &ImpostorAI::_chaseNoises)
        .Field("_killNoise", &ImpostorAI::_killNoise)
        .Field("_killNoiseDelay", &ImpostorAI::_killNoiseDelay)
        .Field("_spottingNoise", &ImpostorAI::_spottingNoise)
        .Method("KillPlayer", &ImpostorAI::KillPlayer)
        .Method("ResetKillState", &ImpostorAI::ResetKillState)
        .Method("GenerateStats", &ImpostorAI::GenerateStats);
}

engine::GameObject* ImpostorAI::Victim() const {
    return _currentVictim.Get();
}

// ---- lifecycle ----

void ImpostorAI::Awake() {
    _audio = GetGameObject().GetComponent<engine::AudioSource>();
    // The flag outlives the monster that set it: a kill that was never reset would otherwise still
    // block campaign kills by a monster created later in the same world.
    MonsterKillState::Of(GetWorld()).killInProgress = false;
}

void ImpostorAI::Start() {
    GenerateStats();
    _patrolPoints.clear();
    if (engine::Transform* container = PatrolPointsContainer.Get())
        for (engine::Transform* child : container->Children()) _patrolPoints.emplace_back(&child->GetGameObject());
    // Looked up once, so the tree's "Target" stays this object, or null if nothing carried the tag
    // at this moment.
    _target = GetWorld().FindWithTag(_targetTag);
    agent_ = GetGameObject().GetComponent<engine::NavMeshAgent>();
    // The tree read its bindings before the bonuses and the patrol points were known.
    if (auto* tree = GetGameObject().GetComponent<engine::bt::BehaviorTree>()) tree->RefreshBindings();
}

void ImpostorAI::OnEnable() {
    if (auto* updates = Kelvane::Tools::UpdateManager::Instance(GetWorld())) {
        updates->AddUpdateable(this, false);
        registered_ = true;
    } else {
        GetWorld().Logger().Warning("No update dispatcher: the monster " + GetGameObject().Name() + " makes no noise and kills no one");
    }
}

void ImpostorAI::OnDisable() {
    // A monster that never got onto the dispatcher has nothing to take back. The dispatcher is
    // looked up again below because it may be gone by the time the monster is disabled.
    if (!registered_) return;
    registered_ = false;
    if (auto* updates = Kelvane::Tools::UpdateManager::Instance(GetWorld())) updates->RemoveUpdateable(this);
}

// Applies in campaign levels only. The bonuses go onto the current values, so a repeated call
// stacks them: with a speed bonus of 2, a patrol speed of 10 becomes 12, then 14.
void ImpostorAI::GenerateStats() {
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!level || level->GameMode() != gameMode::Campaing) return;
    const LevelData& data = level->GetLevelData();
    _patrolSpeed += data.speed;
    _pursueSpeed += data.speed;
    _roamRange += data.roamRange;
    _waitBeforeRoaming += data.roamWait;
    // A level may lower the sight, but not below 1: 14 with a bonus of -20 gives 1, not -6.
    _sightRange = std::max(1.f, _sightRange + data.sightRange);
}

// Switches off movement, then the tree, then this component. The kill flags stay as they are;
// clearing them is left to ResetKillState.
void ImpostorAI::StopMonster() {
    if (agent_) {
        agent_->ResetPath();
        agent_->SetEnabled(false);
    }
    if (auto* loco = GetGameObject().GetComponent<engine::CharacterLocomotion>()) loco->SetEnabled(false);
    if (auto* tree = GetGameObject().GetComponent<engine::bt::BehaviorTree>()) tree->SetEnabled(false);
    SetEnabled(false);
}

// ---- the tree's view ----

bool ImpostorAI::ReadProperty(std::string_view name, engine::bt::Value& out) const {
    struct FloatProperty {
        std::string_view name;
        float ImpostorAI::*member;
    };
    // Maps the names the tree uses to members, which often differ: "PatrolWait" reads
    // _pauseDuration. The value is copied as it stands at the time of the call, so a tunable
    // changed later reaches the tree only when it reads again.
    static constexpr FloatProperty floats[] = {
        {"PatrolSpeed", &ImpostorAI::_patrolSpeed},
        {"PursueSpeed", &ImpostorAI::_pursueSpeed},
        {"PatrolWait", &ImpostorAI::_pauseDuration},
        {"PatrolWaitChance", &ImpostorAI::_chanceToPause},
        {"TimeBeforePatrolInterruption", &ImpostorAI::_timeBeforePatrolChange},
        {"RoamRange", &ImpostorAI::_roamRange},
        {"TensionRange", &ImpostorAI::_tensionRange},
        {"WaitBeforeRoaming", &ImpostorAI::_waitBeforeRoaming},
        {"SightRange", &ImpostorAI::_sightRange},
        {"TensionTime", &ImpostorAI::_tensionTime},
        {"SearchDuration", &ImpostorAI::_searchDuration},
        {"KillRange", &ImpostorAI::_killRange},
    };
    for (const FloatProperty& p : floats)
        if (p.name == name) {
            out = this->*(p.member);
            return true;
        }
    if (name == "Target") {
        out = _target;
        return true;
    }
    if (name == "PatrolPoints") {
        out = _patrolPoints;
        return true;
    }
    if (name == "TargetTag") {
        out = _targetTag;
        return true;
    }
    // An unknown name leaves `out` untouched.
    return false;
}

// ---- noises ----

void ImpostorAI::PlayNoise(const engine::AudioClipPtr& clip) {
    engine::AudioSource* audio = _audio.Get();
    if (!audio || !clip) return;
    audio->SetPitch(_noisesPitch.GetRandom());
    audio->PlayOneShot(clip);
}

void ImpostorAI::RestartNoiseTimer() {
    // Draws from the range of the current state, so _chasingTarget must be updated before this is
    // called.
    const float t = (_chasingTarget ? _chaseNoisesRate : _idleNoisesRate).GetRandom();
    _currentNoiseRate.SetTime(t, true);
}

void ImpostorAI::ManagedUpdate() {
    // The timer stands still during a kill; the kill noise comes from its own routine.
    if (_killing) return;
    if (!_currentNoiseRate.Tick(GetWorld().Time().DeltaTime())) return;
    const std::vector<engine::AudioClipPtr>& pool = _chasingTarget ? _chaseNoises : _idleNoises;
    if (!pool.empty()) PlayNoise(pool[static_cast<std::size_t>(GetWorld().Random().Range(0, static_cast<int>(pool.size())))]);
    // Set again even when the pool was empty, so every run-out is followed by a newly drawn wait.
    RestartNoiseTimer();
}

// ---- chase ----

void ImpostorAI::SetChaseTarget(engine::GameObject* target) {
    // Stored before the early return, so going straight from one target to another changes the
    // target without a noise or a new timer.
    _chaseTarget = target;
    const bool chasing = target != nullptr;
    if (chasing == _chasingTarget) return;
    _chasingTarget = chasing;
    RestartNoiseTimer();
    // Counts the change itself, before PlayNoise finds out whether there is a clip and an audio
    // source.
    ++spottingNoises_;
    PlayNoise(_spottingNoise);
}

// ---- kill ----

void ImpostorAI::FreezeTarget(engine::GameObject* target, bool disableLocomotion) {
    if (!target) return;
    engine::World& world = GetWorld();
    LevelManager* level = LevelManager::Instance(world);
    // A world without a level manager is treated as campaign.
    const bool campaign = !level || level->GameMode() == gameMode::Campaing;
    MonsterKillState& kills = MonsterKillState::Of(world);
    // This monster never starts a second kill while one is running. In campaign another monster's
    // kill blocks it too; in other modes several may kill at once.
    if (_killing || (campaign && kills.killInProgress)) return;

    kills.killInProgress = true;
    // If a chase was on, this ends it with the spotting noise and a fresh idle wait.
    SetChaseTarget(nullptr);
    _killing = true;
    _victimAttached = false;
    _currentVictim = target;
    victimLocomotion_ = target->GetComponent<engine::CharacterLocomotion>();
    if (agent_ && agent_->Enabled()) {
        agent_->ResetPath();
        agent_->SetIsStopped(true);
    }
    // Only a victim with an input handler is stopped and put into its death state. The state is
    // set before the locomotion may be disabled; KillStep copes with either case.
    if (target->GetComponent<engine::CharacterInputHandler>()) {
        if (engine::CharacterLocomotion* loco = victimLocomotion_.Get()) {
            loco->ZeroMovementInput();
            loco->SetState("DeathStart", true);
            if (disableLocomotion) loco->SetEnabled(false);
        }
    }
    StartRoutine(KillNoiseRoutine());

    engine::GameObject* local = level ? level->Player() : world.FindWithTag(_targetTag);
    // Outside campaign, the death of someone else leaves the local player's camera and open task
    // alone. In campaign the camera goes to first person whoever the victim is.
    if (!campaign && target != local) return;
    if (auto* camera = world.FindObjectOfType<engine::CameraController>()) camera->SetFirstPerson(true);
    if (target == local) {
        if (auto* closer = world.Provider<ITaskCloser>(kTasksManagerName)) closer->CloseTask(false, 0);
        if (level) level->Dying();
    }
}

// Runs as a routine so that FreezeTarget finishes at once and the noise follows _killNoiseDelay
// seconds later.
engine::Routine ImpostorAI::KillNoiseRoutine() {
    co_await engine::Seconds{_killNoiseDelay};
    PlayNoise(_killNoise);
}

void ImpostorAI::KillPlayer() {
    // Listeners set in the scene hear of the kill before those added in code through
    // OnKillPlayer().
    _onKillPlayer.Invoke();
    killCallback_.Invoke();
}

// Undoes the monster's side of FreezeTarget; the victim's locomotion and state are not restored.
// The agent may move again, but its path was cleared, so it needs a new destination.
void ImpostorAI::ResetKillState() {
    MonsterKillState::Of(GetWorld()).killInProgress = false;
    SetChaseTarget(nullptr);
    _currentVictim.Reset();
    victimLocomotion_.Reset();
    _killing = false;
    _victimAttached = false;
    if (agent_ && agent_->Enabled()) agent_->SetIsStopped(false);
}

void ImpostorAI::ManagedFixedUpdate() {
    if (_killing) KillStep();
}

void ImpostorAI::KillStep() {
    engine::GameObject* victim = _currentVictim.Get();
    engine::Transform* pivot = _victimPivot.Get();
    // Without a victim or a pivot nothing moves, yet _killing stays set until ResetKillState.
    if (!victim || !pivot) return;
    engine::Transform& self = GetTransform();
    engine::Transform& body = victim->GetTransform();
    if (_victimAttached) {
        // An enabled locomotion is moved through its own call; when it is disabled or absent, the
        // transform is written directly.
        engine::CharacterLocomotion* loco = victimLocomotion_.Get();
        if (loco && loco->Enabled())
            loco->SetPositionAndRotation(pivot->Position(), pivot->Rotation());
        else {
            body.SetPosition(pivot->Position());
            body.SetRotation(pivot->Rotation());
        }
        return;
    }
    // A blend factor, not an angle: with a step of 0.02 s and a speed of 5 it is 0.1, so each step
    // covers about a tenth of the turn still left and the turn slows as it closes.
    const float t = GetWorld().Time().DeltaTime() * _killRotationSpeed;
    self.SetRotation(TurnToward(self.Rotation(), self.Position(), body.Position(), t));
    body.SetRotation(TurnToward(body.Rotation(), body.Position(), self.Position(), t));
    // Until this holds the bodies only turn; the victim is put on the pivot from the next step. A
    // victim 2 m from the pivot is taken when the killer is 3 m from it, as 4 < 9.
    if (VictimReachesPivot(body.Position(), self.Position(), pivot->Position())) _victimAttached = true;
}

}  // namespace game
