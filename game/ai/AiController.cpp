// The bot's brain: creation, the physics step (decide, move, look) and the vision sweep.
#include "game/ai/AiController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/ai/BotBehaviors.h"
#include "engine/locomotion/CharacterAbility.h"
#include "game/network/CustomRoomSettings.h"
#include "game/network/MatchHold.h"
#include "game/network/MatchLink.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/NetworkView.h"
#include "game/network/RoomSettings.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"

namespace game {

namespace {
// A behaviour may switch from its own start; a graph whose starts hand the bot on in a circle
// (every candidate failing at once) would never return, so the chain is cut here.
constexpr int kMaxSwitchDepth = 16;
}  // namespace

void AiController::Register(engine::World& world) {
    world.Types()
        .Register<AiController>("AiController")
        .Field("_defaultBehavior", &AiController::_defaultBehavior)
        .Field("_thinkRate", &AiController::_thinkRate)
        .Field("_rotationSpeed", &AiController::_rotationSpeed)
        .Field("_visionLayer", &AiController::_visionLayer)
        .Field("_visionRate", &AiController::_visionRate)
        .Field("_eyesOffset", &AiController::_eyesOffset)
        .Field("_visionAngle", &AiController::_visionAngle);
}

playerType AiController::Role() const {
    NetworkedPlayer* player = _networkedPlayer.Get();
    return player ? player->Type() : playerType::Crewmate;
}

bool AiController::RunsHere() const {
    NetworkedPlayer* player = _networkedPlayer.Get();
    return player && player->IsOwner();
}

double AiController::Now() const {
    return GetWorld().Time().Time();
}

float AiController::StepTime() const {
    return GetWorld().Time().FixedDeltaTime();
}

engine::Random& AiController::Random() const {
    return GetWorld().Random();
}

// ---- creation ----

void AiController::EnsureInit() {
    if (_init) return;
    _init = true;
    _data.Init(_thinkRate, GetWorld().Random());
}

void AiController::ResolveDefaultBehavior() {
    defaultAsset_ = nullptr;
    if (_defaultBehavior.empty()) return;
    defaultAsset_ = BehaviorLibrary::Of(GetWorld()).Find(_defaultBehavior);
    if (!defaultAsset_)
        GetWorld().Logger().Error(GetGameObject().Name() + ": there is no bot behaviour named '" + _defaultBehavior +
                                  "'; the bot stands still");
}

void AiController::Awake() {
    _networkedPlayer = GetComponent<NetworkedPlayer>();
    if (!_networkedPlayer) _networkedPlayer = GetComponentInParent<NetworkedPlayer>();
    if (NetworkedPlayer* player = _networkedPlayer.Get()) {
        player->SetAiControlled(true);
        _locomotion = player->Locomotion();
    }
    if (!_locomotion) _locomotion = GetComponentInChildren<engine::CharacterLocomotion>(true);
    EnsureInit();
    _lastVision = _lastRandomChance = Now();
    ResolveDefaultBehavior();
    if (RoomSession* manager = RoomSession::Of(GetWorld())) {
        hostSource_ = manager;
        hostSubscription_ = manager->OnHostMigration.Add([this] { OnHostMigration(); });
    }
}

void AiController::Start() {
    if (!_behaviorSet && defaultAsset_ && RunsHere()) SetBehavior(defaultAsset_);
}

void AiController::OnEnable() {
    if (auto* updates = Kelvane::Tools::UpdateManager::Instance(GetWorld())) updates->AddUpdateable(this, false);
}

void AiController::OnDisable() {
    if (auto* updates = Kelvane::Tools::UpdateManager::Instance(GetWorld())) updates->RemoveUpdateable(this);
}

void AiController::OnDestroy() {
    if (NetworkedPlayer* player = _networkedPlayer.Get()) player->SetAiControlled(false);
    if (auto* manager = hostSource_.Get(); manager && hostSubscription_)
        manager->OnHostMigration.Remove(hostSubscription_);
    hostSubscription_ = 0;
}

void AiController::OnHostMigration() {
    // The bots are room objects: they are this machine's now, and its brains carry on.
    NetworkedPlayer* player = _networkedPlayer.Get();
    if (engine::CharacterLocomotion* loco = _locomotion.Get(); loco && player && !player->Dead())
        loco->SetEnabled(true);
}

void AiController::CopySettings(const AiController& from, bool withBehavior) {
    _thinkRate = from._thinkRate;
    _visionLayer = from._visionLayer;
    _visionRate = from._visionRate;
    _eyesOffset = from._eyesOffset;
    _visionAngle = from._visionAngle;
    _rotationSpeed = from._rotationSpeed * LoadRotationSpeed();
    if (!withBehavior) return;
    _defaultBehavior = from._defaultBehavior;
    ResolveDefaultBehavior();
    _currentBehavior = defaultAsset_;
}

float AiController::LoadRotationSpeed() const {
    engine::World& world = GetWorld();
    RoomSession* manager = RoomSession::Of(world);
    RoomSettings* room = manager ? manager->GetRoomSettings() : nullptr;
    CustomRoomSettings* table = CustomRoomSettings::Instance(world);
    if (!room || !table) return 1.f;
    const std::uint8_t index =
        Role() == playerType::Imposter ? room->ImpostorSpeed().Get() : room->CrewmateSpeed().Get();
    const SpeedSettings* speed = table->SpeedAt(index);
    return speed ? speed->AiRotationMultiplier() : 1.f;
}

// ---- behaviours ----

void AiController::SetBehavior(const AiBehaviorBase* behavior) {
    EnsureInit();
    _behaviorSet = behavior != nullptr;
    if (switchDepth_ >= kMaxSwitchDepth) {
        if (!warnedLoop_)
            GetWorld().Logger().Warning(GetGameObject().Name() + ": the behaviours hand the bot on in a circle at '" +
                                        (behavior ? behavior->Name() : std::string("none")) +
                                        "'; it stays in '" +
                                        (_currentBehavior ? _currentBehavior->Name() : std::string("none")) + "'");
        warnedLoop_ = true;
        return;
    }
    ++switchDepth_;
    const AiBehaviorBase* previous = _currentBehavior;
    if (previous) previous->OnExit(*this);
    _currentBehavior = behavior;
    // Announced before the start, which may switch again: listeners hear the switches in order.
    if (behavior && behavior != previous) OnBehaviorChanged.Invoke(*this, *behavior);
    if (behavior) behavior->OnStart(*this);
    --switchDepth_;
}

void AiController::SetMovementInput(const engine::Vector2& input) {
    const float length = glm::length(input);
    _movementInput = length > 1.f ? input / length : input;
}

void AiController::SetRotationInput(float input) {
    _rotationInput = std::clamp(input, -1.f, 1.f);
}

bool AiController::TryRandomChance(float chances) {
    const double now = Now();
    if (now - _lastRandomChance < _randomChanceRate) return false;
    _lastRandomChance = now;
    return GetWorld().Random().Range(0.f, 0.99f) < chances;
}

// ---- the physics step ----

void AiController::ManagedFixedUpdate() {
    NetworkedPlayer* player = _networkedPlayer.Get();
    if (!player || !RunsHere()) return;
    IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    if ((match && match->IsGameOver()) || player->Dead() || MatchHold::Active(GetWorld())) {
        // A dead bot or a finished match stops thinking, and its legs stop with it.
        if (_movementInput != engine::Vector2{0.f} || _rotationInput != 0.f) {
            _movementInput = engine::Vector2{0.f};
            _rotationInput = 0.f;
            player->BotCommands().SetMove(_movementInput);
        }
        return;
    }
    if (const AiBehaviorBase* behavior = _currentBehavior) behavior->OnUpdate(*this);
    LeaveForgottenSpot(*player);
    LocomotionStep();
    VisionStep();
}

void AiController::LeaveForgottenSpot(NetworkedPlayer& player) {
    // The host's grant of a spot may arrive after the bot moved on to another behaviour, and the
    // host may let a player out while its hide ability still holds it in the spot (it cannot move
    // there); only the hiding behaviour ever brings a bot out, so any other one takes it out.
    engine::CharacterAbility* hide = player.HideAbility();
    if (!hide || !hide->IsActive() || hide->IsStopping()) return;
    if (dynamic_cast<const HideSpotBehavior*>(_currentBehavior)) return;
    if (Now() - lastSpotLeave_ < 1.0) return;
    lastSpotLeave_ = Now();
    player.PressHideInput(nullptr, {});
}

void AiController::LocomotionStep() {
    engine::CharacterLocomotion* loco = _locomotion.Get();
    NetworkedPlayer* player = _networkedPlayer.Get();
    if (!loco || !player || !loco->IsActiveAndEnabled()) return;
    // The bot presses the same stick a person does: the movement holds, the turn adds up until
    // the player's next frame takes it.
    BotCommandSource& command = player->BotCommands();
    command.SetMove(_movementInput);
    command.AddLook({_rotationSpeed * _rotationInput * StepTime(), 0.f});
}

namespace {

std::vector<NetworkedPlayer*> PlayersToLookAt(engine::World& world) {
    std::vector<NetworkedPlayer*> out;
    if (RoomSession* manager = RoomSession::Of(world)) {
        for (NetworkedPlayerBase* p : manager->PlayerInstances())
            if (auto* full = dynamic_cast<NetworkedPlayer*>(p)) out.push_back(full);
        return out;
    }
    // Offline (a brain the debug window put on the campaign's player): the scene's players.
    return world.FindObjectsOfType<NetworkedPlayer>();
}

bool SameView(const NetworkedPlayer& a, const NetworkedPlayer& b) {
    if (&a == &b) return true;
    NetworkView* va = a.View();
    NetworkView* vb = b.View();
    return va && vb && va->IsBound() && vb->IsBound() && va->ViewId() == vb->ViewId();
}

}  // namespace

bool AiController::CheckVisionAngle(NetworkedPlayer& target) const {
    const engine::Transform& self = GetTransform();
    engine::Vector3 to = target.GetTransform().Position() - self.Position();
    if (glm::dot(to, to) < 1e-8f) return true;
    const float cosine = glm::dot(glm::normalize(self.Forward()), glm::normalize(to));
    const float angle = std::acos(std::clamp(cosine, -1.f, 1.f)) * 57.29578f;
    return angle <= _visionAngle;
}

bool AiController::CanSeeTarget(NetworkedPlayer& target) {
    if (target.IsInvisible() || target.Dead()) return false;
    if (!CheckVisionAngle(target)) return false;
    engine::PhysicsWorld* physics = engine::GetPhysics(GetWorld());
    if (!physics) return false;
    const engine::Transform& self = GetTransform();
    const engine::Vector3 eyes = self.Position() + self.Rotation() * _eyesOffset;
    // Aimed at the target's body at eye height: a line to the feet would graze the floor.
    const engine::Vector3 at = target.GetTransform().Position() + engine::Vector3{0.f, _eyesOffset.y, 0.f};
    engine::RaycastHit hit;
    if (!physics->Linecast(eyes, at, hit, _visionLayer, engine::QueryTriggerInteraction::Ignore)) return false;
    if (!hit.collider) return false;
    NetworkedPlayer* seen = NetworkedPlayer::FromObject(GetWorld(), hit.collider->GetGameObject());
    return seen && SameView(*seen, target);
}

void AiController::VisionStep() {
    const double now = Now();
    if (now - _lastVision <= _visionRate) return;
    _lastVision = now;
    const AiBehaviorBase* behavior = _currentBehavior;
    if (!behavior || !behavior->ValidateVision(*this)) return;
    NetworkedPlayer* self = _networkedPlayer.Get();
    if (!self) return;
    std::vector<NetworkedPlayer*> players = PlayersToLookAt(GetWorld());
    if (players.empty()) return;
    if (_currentTargetIndex < 0 || _currentTargetIndex >= static_cast<std::int32_t>(players.size()))
        _currentTargetIndex = 0;
    NetworkedPlayer* player = players[static_cast<std::size_t>(_currentTargetIndex)];
    _currentTargetIndex = (_currentTargetIndex + 1) % static_cast<std::int32_t>(players.size());
    // Teammates, the dead and the invisible use up their turn without a look.
    if (!player || SameView(*player, *self) || player->Type() == self->Type() || player->Dead() ||
        player->IsInvisible())
        return;
    if (CanSeeTarget(*player)) behavior->SeeOpponentBehavior(*this, *player);
}

}  // namespace game
