// The player entity of every mode: one component on the root of each player, human or bot. It
// builds and drags the visible body, turns the owner's input into actions (the impostor's kill
// request to the host), shows or hides bodies and minimap icons by what the local character may
// see, and streams the owner's movement to the other machines (events 9 and 12), which replay
// it on their copy of the root.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"
#include "game/match/PlayerCommand.h"
#include "game/network/KillArbitration.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RoomSession.h"
#include "game/player/HidingProviders.h"
#include "game/player/MovementAcceptance.h"
#include "game/player/MovementSync.h"
#include "game/player/PlayerCommandInput.h"
#include "game/player/PlayerVisibility.h"
#include "game/runtime/IUpdateable.h"
#include "game/runtime/TimerField.h"

namespace engine {
class CameraController;
class CapsuleCollider;
class CharacterAbility;
class CharacterInputHandler;
class CharacterLocomotion;
class Collider;
class GameObject;
class InteractAbility;
class ParticleSystem;
class AudioSource;
class World;
}  // namespace engine


namespace game {

class CharacterAvatar;
class PlayerSkinner;
class SpeedSettings;
struct RpcInfo;

// Marks a collider's object as a hiding spot for the kill test (the hiding spot implements it).
class IHidingSpot {
public:
    virtual ~IHidingSpot() = default;
    // Where a player granted the spot is put inside it (the host lets its guest jump there).
    virtual engine::Vector3 GetTeleportPoint() const = 0;
};

// Lookup from a player's root object or body-collider object to the player (one per world).
struct WorldPlayers {
    std::map<const engine::GameObject*, class NetworkedPlayer*> players;
    static WorldPlayers& Of(engine::World& world);
};

class NetworkedPlayer : public NetworkedPlayerBase,
                        public Kelvane::Tools::IUpdateable,
                        public ICommandedPlayer,
                        public IKillParticipant {
public:
    static void Register(engine::World& world);
    static NetworkedPlayer* FromObject(engine::World& world, const engine::GameObject& object);

    // ---- read-only state ----
    bool Ghost() const { return _ghost; }
    bool Hiden() const { return _hiden; }
    bool Killing() const { return _killing; }
    engine::CharacterLocomotion* Locomotion() const { return _locomotion.Get(); }
    CharacterAvatar* Avatar() const { return _avatar.Get(); }
    float AttackRange() const { return _attackRange; }
    const Kelvane::Utilities::Timer& AttackCooldown() const { return _attackCooldown; }
    const Kelvane::Utilities::Timer& InvisibleCooldown() const { return _invisibleCooldown; }
    const Kelvane::Utilities::Timer& InvisibleDuration() const { return _invisibleDuration; }
    Kelvane::Utilities::Timer& AttackCooldownTimer() { return _attackCooldown; }
    Kelvane::Utilities::Timer& InvisibleDurationTimer() { return _invisibleDuration; }
    Kelvane::Utilities::Timer& InvisibleCooldownTimer() { return _invisibleCooldown; }
    bool IsInvisible() const { return _invisibleDuration.Running(); }
    float AvatarVerticalOffset() const { return _avatarVerticalOffset; }
    bool AiControlled() const { return _aiControlled; }
    // A brain takes over (the bot controller, the debug window) or lets go: the player's command
    // source becomes its bot command, or goes back to the one it started with.
    void SetAiControlled(bool flag);
    bool RequestingHide() const { return _requestingHide; }
    bool HideSpotRejected() const { return _hideSpotRejected; }
    // This machine moves the player: the view's owner (every machine offline).
    bool IsOwner() const;
    // The icon on the local minimap: the match controller's own icon for the owner's human.
    engine::GameObject* MinimapIcon() const;
    PlayerFacts Facts() const { return {_type, _dead, IsInvisible(), _hiden}; }
    const MovementSender& Sender() const { return sender_; }
    const MovementReplay& Replay() const { return replay_; }
    SyncRates Rates() const {
        return {_sendRateByDistance,      _minSendRate,  _maxSendRate,
                _syncQueueRateByDistance, _minQueueRate, _maxQueueRate};
    }

    // ---- commands ----
    // This frame's command. The owner acts on it; copies of a player owned elsewhere get none.
    const PlayerCommand& CurrentCommand() override;
    // Who drives the player from now on: the owner's human controls by default, a bot's settable
    // command for bots. Null leaves the player standing.
    void SetCommandSource(std::shared_ptr<IPlayerCommandSource> source);
    IPlayerCommandSource* CommandSource() const;
    // The settable command a bot's brain writes (made on first use).
    BotCommandSource& BotCommands();
    // The keys of a human's presses, from the template's buttons.
    CommandKeys Keys() const;

    // ---- input (bot behaviours): presses on the bot command, taken in the next frame ----
    void PressKillInput();
    void PressInvisibleInput();
    // A bot's hide press; `callback` (may be empty) hears whether the host granted the spot.
    void PressHideInput(AiController* requester, HideAnswer callback);

    // ---- hiding (HideAbility.cpp) ----
    // The spot (an IHidingSpot component) whose zone the hide ability stands in.
    engine::Component* HidingSpotTrigger() const { return _hidingSpotTrigger.Get(); }
    // Stores the spot unless a hide request is waiting for the host.
    void SetHideSpotTrigger(engine::Component* spot);
    engine::CharacterAbility* HideAbility() const { return _hideAbility.Get(); }
    const engine::Vector3& HidingRequestPosition() const { return _hidingRequestPosition; }
    // The host's answer to a hide request for this player, on every machine.
    void ConfirmHide(bool available, engine::Component& spot);
    // The host let the player out of its spot, on every machine.
    void ExitHidingSpot();

    // ---- kills ----
    // The first living, visible crewmate in the attack sphere; `hitVent` tells whether a hiding
    // spot was in reach before it.
    NetworkedPlayer* TestTarget(bool& hitVent);
    void PerformKill(NetworkedPlayer& target);
    void PerformDeath(NetworkedPlayer& killer);
    // The impostor body's "VictimPivot", where its victim is held while the kill plays (none
    // without an impostor body, or without that part).
    engine::Transform* VictimPivot() const;
    // The victim this impostor holds, while its kill plays.
    NetworkedPlayer* HeldVictim() const { return _killing ? heldVictim_.Get() : nullptr; }

    // ---- the host's kill arbitration (NetworkedPlayerKills.cpp) ----
    NetworkedPlayerBase* KillTarget(bool& hitVent) override;
    bool AttackCoolingDown() const override { return _attackCooldown.Running(); }
    void RestartAttackCooldown(float elapsed) override;
    void ClearAttackCooldown() override { _attackCooldown.Clear(); }
    bool KillInvisible() const override { return IsInvisible(); }
    engine::Vector3 KillPosition() const override;
    float KillYaw() const override;
    void PlaceForKill(const engine::Vector3& position, float yaw) override;
    void PlayKill(NetworkedPlayerBase& target) override;
    void PlayDeath(NetworkedPlayerBase& killer) override;

    // ---- invisibility (NetworkedPlayerInvisibility.cpp) ----
    // Host: the owner asks to turn invisible.
    void RequestInvisibleAbilityServer(const RpcInfo& info);
    // Every copy: the host's grant, timed from the host's send time.
    void ResponseInvisibleAbilityClient(const RpcInfo& info);

    // ---- ghosts (NetworkedPlayerGhost.cpp) ----
    // End of the kill sequence on the victim: the body goes, the ghost comes back later.
    void SwapGhostAvatar();
    void ReviveGhost();
    // Every copy, buffered in the room: the player is a ghost from now on.
    void GhostState(const RpcInfo& info);
    PlayerSkinner* Skinner() const { return _skinner.Get(); }
    // The colour this player wears in the match (its saved colour, or the first free one when a
    // player who joined earlier wears it already).
    void WearColor(std::int32_t color);
    // The colour the instantiation data carried (the player's own choice).
    std::int32_t SavedColor() const { return savedColor_; }

    // ---- placement ----
    void SetPositionRotation(const engine::Vector3& position, float yaw) override;
    void SetPosition(const engine::Vector3& position);
    // Event 12 from the owner: the others put the root there at once.
    void BroadCastPosition();
    void BroadCastPosition(const engine::Vector3& position, float yaw);
    // The host's copy of a guest: the host itself sends the player to `position` (a placement of
    // its own making), so the guest's jump there is accepted for a few seconds.
    void AllowPlace(const engine::Vector3& position);
    // The host's view of where this player may be, and the fastest it can walk (m/s).
    const MovementAcceptance& Acceptance() const { return acceptance_; }
    float MaxGroundSpeed() const;
    float GetNetworkLerpMultiplier() const;

    // ---- visibility ----
    void RefreshAvatarVisibility();
    void RefreshMinimapIcon();
    void RefreshHidenState(bool hidden);
    void AssignIcon();

    // A free copy of the body (the ghost's when dead) in this player's colour, for the
    // end-of-match panel; null when there is no such template.
    CharacterAvatar* InstantiateAvatar();

    void Disable() override;
    // Applies the room's speed entry to the owner's motor again (after a kill, revival, task).
    void RestoreSpeed();

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void ManagedUpdate() override;
    void ManagedFixedUpdate() override;

    // Raised when the kill request is sent (tests and the HUD).
    engine::Callback<> OnKillRequested;
    // Raised on every copy when the host's invisibility grant arrives.
    engine::Callback<> OnTurnedInvisible;

    // ---- scene values ----
    float _avatarLerpSpeedMultiplier = 1.f;
    float _avatarRotationSpeed = 180.f;
    float _localLerpMultiplier = 5.f;
    float _snapDistance = 5.f;
    std::string _playerAvatar;
    std::string _ghostAvatar;
    // The name tag and shape mark over the head (content/templates/PlayerTag.json); empty: none.
    std::string _tagTemplate;
    float _avatarVerticalOffset = 0.f;
    float _ghostControlsCooldown = 5.f;
    float _walkAnimationSpeedThreshold = 0.0005f;
    engine::KeyCode _hideButton = engine::KeyCode::F;
    engine::KeyCode _invisibleButton = engine::KeyCode::Space;
    engine::KeyCode _killButton = engine::KeyCode::Space;
    Kelvane::Utilities::Timer _invisibleCooldown{30.f};
    Kelvane::Utilities::Timer _invisibleDuration{10.f};
    Kelvane::Utilities::Timer _attackCooldown{3.f};
    float _attackRange = 4.f;
    // Players (layer 0) and the hiding spots' triggers (layer 12, "Hide"): without the spots'
    // layer a swing could never touch one.
    std::uint32_t _attackLayer = (1u << 0) | (1u << 12);
    engine::Vector3 _attackOffset{0.f, 1.f, 0.f};
    float _killDuration = 5.f;
    engine::Ref<engine::ParticleSystem> _invisibleActivationEffect;
    engine::Ref<engine::AudioSource> _invisibleActivationSFX;
    // Send and queue periods (see SyncRates); the templates ship their own bounds.
    float _sendRateByDistance = 0.1f;
    float _minSendRate = 2.f;
    float _maxSendRate = 0.1f;
    float _syncQueueRateByDistance = 0.1f;
    float _minQueueRate = 0.5f;
    float _maxQueueRate = 0.05f;

protected:
    void OnLateSetup() override;
    void OnReplicatedDeath(bool firstFrame) override;
    void OnReplicatedHiding(bool hidden) override;
    // The crewmate's invisibility step (NetworkedPlayerInvisibility.cpp).
    virtual void InvisibilityStep();
    // The crewmate's hide step (HideAbility.cpp).
    virtual void HideStep();
    // This frame's presses as the role steps see them.
    bool HideInput() const { return _hideInput; }
    bool InvisibleInput() const { return _invisibleInput; }

private:
    void Init();
    void PaintInPlayerColor(CharacterAvatar* avatar) const;
    engine::Routine GhostStateWhenSpawned();
    void BecomeGhost();
    engine::SubscriptionId spawnSubscription_ = 0;
    engine::Ref<engine::Component> spawnSource_;
    void ApplyCustomRoomSettings();
    const SpeedSettings* RoomSpeed() const;
    void KillStep();
    void RequestKill();
    // Every frame of the kill, on every copy: the victim stays on the killer's pivot.
    void HoldVictim();
    // The victim's side of the hold: whoever moves it lets go of it.
    void StopForKill();
    engine::Ref<NetworkedPlayer> heldVictim_;
    engine::Ref<engine::Transform> victimPivot_;
    void HeightCheck();
    void OnHostMigration();
    void InitHideAbility();
    engine::Routine StartHideAbilityNextFrame();
    std::shared_ptr<IPlayerCommandSource> DefaultCommandSource();
    bool ActsHere() const;
    void OnMatchPaused(bool paused);
    engine::Routine LateSetupRoutine();
    engine::Routine KillSequence(engine::Ref<NetworkedPlayer> victim);
    engine::Routine AssignIconRoutine();
    // The scene's tasks manager (NetworkedPlayerTasks.cpp).
    void LinkTasks();
    void UnlinkTasks();
    engine::SubscriptionId taskConfirmSubscription_ = 0;
    engine::SubscriptionId taskDeathSubscription_ = 0;
    class IPlayerTaskLink* taskLink_ = nullptr;
    // Replicated facts (NetworkedPlayerFacts.cpp).
    static constexpr float kKillGraceSeconds = 1.f;
    void ShowDeadState();
    engine::Routine AwaitKillRoutine();
    bool _awaitingKill = false;

    // Movement replication.
    void NetworkPlayerUpdateWrite();
    void AvatarRoutine();
    void OnNetworkEvent(const RoomEvent& event);
    bool FromOwner(const RoomEvent& event) const;
    bool FromHost(const RoomEvent& event) const;
    // A copy's check of a move its owner claims (every point of its path): the host refuses one
    // the character cannot make and sends the player back; elsewhere it is noted and taken.
    bool AcceptMove(std::span<const engine::Vector3> path);
    void SendMoveCorrection(double now);
    // Event 12 from the host for a player it does not own: where the host says it is.
    void TakeHostCorrection(const PositionBroadcast& correction);
    double NetworkTime() const;
    float RootYaw() const;
    void PlaceRoot(const engine::Vector3& position, float yaw);

    bool _ghost = false;
    bool _hiden = false;
    bool _killing = false;
    bool _hideSpotRejected = true;
    bool _requestingHide = false;
    bool _aiControlled = false;
    bool _hideInput = false;
    bool _invisibleInput = false;
    bool _killInput = false;
    HideAnswer _hideInputCallback;
    AiController* _aiRequester = nullptr;  // handed back to the callback only, never used here
    engine::Vector3 _hidingRequestPosition{0.f};
    engine::Ref<engine::Component> _hidingSpotTrigger;
    engine::Ref<engine::CharacterAbility> _hideAbility;
    float _animatorSpeed = 0.f;
    engine::Vector3 _avatarPosition{0.f};
    engine::Vector3 _oldAvatarPosition{0.f};
    engine::Vector3 _thisPosition{0.f};

    engine::Ref<CharacterAvatar> _avatar;
    engine::Ref<PlayerSkinner> _skinner;
    engine::Ref<engine::CharacterLocomotion> _locomotion;
    engine::Ref<engine::CharacterInputHandler> _locomotionHandler;
    engine::Ref<engine::CameraController> _cameraController;
    engine::Ref<engine::Collider> _collider;
    engine::Ref<engine::InteractAbility> _interactAbility;
    engine::Ref<engine::GameObject> _minimapIcon;
    std::array<engine::Collider*, 60> _overlapHits{};

    std::unique_ptr<PlayerCommandInput> commands_;
    std::shared_ptr<BotCommandSource> botCommands_;
    PlayerCommand noCommand_;  // before set-up
    engine::Ref<engine::Component> pauseSource_;
    engine::SubscriptionId pauseSubscription_ = 0;

    MovementSender sender_;
    MovementReplay replay_;
    MovementAcceptance acceptance_;
    engine::Vector3 hideReturn_{0.f};  // the host's copy: where the player stood when it hid
    bool initialised_ = false;
    std::int32_t savedColor_ = 0;
    engine::SubscriptionId eventSubscription_ = 0;
    engine::SubscriptionId hostSubscription_ = 0;
    RoomSessionRef subscribedManager_;
};

// Registers the player, the avatar and the types their templates name.
void RegisterPlayerTypes(engine::World& world);

}  // namespace game
