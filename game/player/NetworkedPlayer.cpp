// Creation, set-up, the per-frame loop, kills and visibility of the player entity. Movement
// replication lives in NetworkedPlayerMovement.cpp.
#include "game/player/NetworkedPlayer.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Bursts.h"
#include "engine/render/Effects.h"
#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/locomotion/InteractAbility.h"
#include "engine/minimap/MiniMap.h"
#include "engine/physics/Physics.h"
#include "game/match/LevelManager.h"
#include "game/network/CustomRoomSettings.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/MatchLink.h"
#include "game/network/RoomSettings.h"
#include "game/network/NetworkView.h"
#include "game/network/RaisedEvents.h"
#include "game/network/RemoteCalls.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/PlayerColorClash.h"
#include "game/runtime/UpdateManager.h"
#include "game/settings/MainSettings.h"
#include "game/player/PlayerTag.h"

namespace game {

using Kelvane::Tools::UpdateManager;

// The entry is created on the first lookup, so callers get a reference and need no null check.
WorldPlayers& WorldPlayers::Of(engine::World& world) {
    if (WorldPlayers* p = world.Registry().Get<WorldPlayers>()) return *p;
    return world.Registry().Emplace<WorldPlayers>();
}

namespace {
// Events 9 and 12 as the world's table reads them: only the player they move. Each character's
// copy takes its own from the raw listeners (OnNetworkEvent) and checks the sender there: the
// machine that moves it, or for 12 also the host putting a refused move back.
template <std::uint8_t C>
struct MovementEventTarget {
    static constexpr std::uint8_t kCode = C;
    std::uint8_t playerId = 0;
    // A payload from which no player id can be read gives an empty result, so no target is ever
    // built with the default id 0.
    static std::optional<MovementEventTarget> FromPayload(const net::Value& payload) {
        std::optional<std::uint8_t> id = MovementEventPlayerId(payload);
        if (!id) return std::nullopt;
        return MovementEventTarget{*id};
    }
};
}  // namespace

void NetworkedPlayer::Register(engine::World& world) {
    NetworkedPlayerBase::Register(world);
    RaisedEventTable& events = RaisedEventTable::Of(world);
    events.Add<MovementEventTarget<MovementMessage::kCode>>({EventSender::Owner, false, false, "movement event"},
                                                           nullptr);
    events.Add<MovementEventTarget<PositionBroadcast::kCode>>({EventSender::Owner, false, false, "movement event"},
                                                             nullptr);
    world.Types()
        .Register<NetworkedPlayer, NetworkedPlayerBase>("NetworkedPlayer")
        .Field("_avatarLerpSpeedMultiplier", &NetworkedPlayer::_avatarLerpSpeedMultiplier)
        .Field("_avatarRotationSpeed", &NetworkedPlayer::_avatarRotationSpeed)
        .Field("_localLerpMultiplier", &NetworkedPlayer::_localLerpMultiplier)
        .Field("_snapDistance", &NetworkedPlayer::_snapDistance)
        .Field("_playerAvatar", &NetworkedPlayer::_playerAvatar)
        .Field("_ghostAvatar", &NetworkedPlayer::_ghostAvatar)
        .Field("_tagTemplate", &NetworkedPlayer::_tagTemplate)
        .Field("_avatarVerticalOffset", &NetworkedPlayer::_avatarVerticalOffset)
        .Field("_ghostControlsCooldown", &NetworkedPlayer::_ghostControlsCooldown)
        .Field("_walkAnimationSpeedThreshold", &NetworkedPlayer::_walkAnimationSpeedThreshold)
        .Field("_hideButton", &NetworkedPlayer::_hideButton)
        .Field("_invisibleButton", &NetworkedPlayer::_invisibleButton)
        .Field("_killButton", &NetworkedPlayer::_killButton)
        .Field("_invisibleCooldown", &NetworkedPlayer::_invisibleCooldown)
        .Field("_invisibleDuration", &NetworkedPlayer::_invisibleDuration)
        .Field("_attackCooldown", &NetworkedPlayer::_attackCooldown)
        .Field("_attackRange", &NetworkedPlayer::_attackRange)
        .Field("_attackLayer", &NetworkedPlayer::_attackLayer)
        .Field("_attackOffset", &NetworkedPlayer::_attackOffset)
        .Field("_killDuration", &NetworkedPlayer::_killDuration)
        .Field("_invisibleActivationEffect", &NetworkedPlayer::_invisibleActivationEffect)
        .Field("_invisibleActivationSFX", &NetworkedPlayer::_invisibleActivationSFX)
        .Field("_sendRateByDistance", &NetworkedPlayer::_sendRateByDistance)
        .Field("_minSendRate", &NetworkedPlayer::_minSendRate)
        .Field("_maxSendRate", &NetworkedPlayer::_maxSendRate)
        .Field("_syncQueueRateByDistance", &NetworkedPlayer::_syncQueueRateByDistance)
        .Field("_minQueueRate", &NetworkedPlayer::_minQueueRate)
        .Field("_maxQueueRate", &NetworkedPlayer::_maxQueueRate);
    // The calls are bound by text, so the compiler will not notice if a name here and the one a
    // sender uses drift apart.
    RemoteCallTable& calls = RemoteCallTable::Of(world);
    calls.Add("RequestInvisibleAbilityServer", &NetworkedPlayer::RequestInvisibleAbilityServer);
    calls.Add("ResponseInvisibleAbilityClient", &NetworkedPlayer::ResponseInvisibleAbilityClient);
    calls.Add("GhostState", &NetworkedPlayer::GhostState);
}

void RegisterPlayerTypes(engine::World& world) {
    NetworkedPlayer::Register(world);
    CharacterAvatar::Register(world);
    PlayerTag::Register(world);
    RegisterSkinTypes(world);
}

// This is a map lookup, not a component search. It works for the player's own object and for the
// object carrying its capsule collider, because both are entered as keys. A disabled player is not
// found, since OnDisable takes its entries out.
NetworkedPlayer* NetworkedPlayer::FromObject(engine::World& world, const engine::GameObject& object) {
    WorldPlayers& all = WorldPlayers::Of(world);
    auto it = all.players.find(&object);
    return it == all.players.end() ? nullptr : it->second;
}

// A player with no view, or with one not yet bound, counts as owned, so it is driven locally.
// Ownership does not mean that a person at this machine plays the character: a bot is owned by the
// machine that drives it, which is why many callers also test _spawnedBot.
bool NetworkedPlayer::IsOwner() const {
    NetworkView* view = View();
    return !view || !view->IsBound() || view->IsMine();
}

// The person playing here uses the icon that belongs to the level. Everyone else, bots included,
// has the one made by AssignIconRoutine, and the result is null until that has run. Without a
// level the owner falls through to the same field.
engine::GameObject* NetworkedPlayer::MinimapIcon() const {
    if (IsOwner() && !_spawnedBot)
        if (LevelManager* level = LevelManager::Instance(GetWorld())) return level->PlayerMinimapIcon();
    return _minimapIcon.Get();
}

// ---- creation and set-up ----

void NetworkedPlayer::PaintInPlayerColor(CharacterAvatar* avatar) const {
    // The body's skinner is the one painter of colour and hat.
    if (!avatar) return;
    if (PlayerSkinner* skinner = avatar->GetComponentInChildren<PlayerSkinner>(true))
        skinner->Customize(_color, _hat);
}

// Body and minimap icon are repainted together so that they cannot show different colours. If the
// icon does not exist yet nothing is lost, because AssignIconRoutine reads _color when it tints a
// new one.
void NetworkedPlayer::WearColor(std::int32_t color) {
    if (color == _color) return;
    _color = color;
    PaintInPlayerColor(_avatar.Get());
    if (engine::GameObject* icon = _minimapIcon.Get())
        if (PlayerSkinEvent* tint = icon->GetComponentInChildren<PlayerSkinEvent>(true)) tint->SetColor(_color);
}

void NetworkedPlayer::Awake() {
    // The base reads the instantiation data, registers with the network manager (which hands
    // out the id) and starts the name routine.
    NetworkedPlayerBase::Awake();
    // Taken before clashes are resolved, so it keeps the colour the player arrived with. WearColor
    // changes _color alone.
    savedColor_ = _color;
    // Init creates the body and looks up the components, so it has to come before the lines that
    // detach and paint the avatar and switch the locomotion on or off.
    Init();
    // The body leaves its parent here, and OnLateSetup hangs it under the root again for the local
    // player only. For everyone else a jump of the root therefore does not drag the visible body
    // along.
    if (CharacterAvatar* avatar = _avatar.Get()) avatar->GetTransform().SetParent(nullptr, true);
    PaintInPlayerColor(_avatar.Get());
    // A colour somebody who joined earlier wears is swapped for the first free one.
    ResolveWornColors(GetWorld());
    StartRoutine(LateSetupRoutine());

    const bool owner = IsOwner();
    // Only the owning machine simulates movement. On the others the position comes from the
    // network, and a running locomotion would work against it.
    if (engine::CharacterLocomotion* loco = _locomotion.Get()) loco->SetEnabled(owner);
    if (auto* handler = _locomotionHandler.Get()) {
        if (!owner && !_spawnedBot) {
            // A human's copy is never steered here.
            GetWorld().Destroy(handler);
            _locomotionHandler.Reset();
        } else {
            // A bot's copy keeps its handler off: this machine may become the host and drive it.
            handler->SetEnabled(owner);
        }
    }
    // Only the owner's person follows the camera's first/third person switch with its hats.
    if (PlayerSkinner* skinner = _skinner.Get()) {
        if (owner && !_spawnedBot)
            skinner->RegisterCameraEvents();
        else
            skinner->SetAddCameraEvents(false);
    }
}

void NetworkedPlayer::Init() {
    engine::World& world = GetWorld();
    _avatar =
        CharacterAvatar::Create(world, _playerAvatar, GetTransform().Position(), GetTransform().Rotation());
    if (CharacterAvatar* avatar = _avatar.Get()) _skinner = avatar->GetComponentInChildren<PlayerSkinner>(true);
    _locomotion = GetComponentInChildren<engine::CharacterLocomotion>(true);
    _locomotionHandler = GetComponentInChildren<engine::CharacterInputHandler>(true);
    _collider = GetComponentInChildren<engine::CapsuleCollider>(true);
    // Every player, human or bot, acts through one command per frame; the locomotion kit's
    // handler reads the same command.
    commands_ = std::make_unique<PlayerCommandInput>(world);
    commands_->SetKeys(Keys());
    commands_->SetSource(DefaultCommandSource());
    // The handler is given a plain pointer while this player keeps ownership through commands_, so
    // the command object must stay alive for as long as the handler reads from it.
    if (auto* handler = _locomotionHandler.Get()) handler->SetInputSource(commands_.get());

    if (RoomSession* manager = RoomSession::Of(world)) {
        // The session is remembered along with the subscription id, so OnDestroy removes the
        // listener from the session it was added to and not from whichever one is current by then.
        subscribedManager_ = manager;
        hostSubscription_ = manager->OnHostMigration.Add([this] { OnHostMigration(); });
    }
    if (!_spawnedBot) _cameraController = world.FindObjectOfType<engine::CameraController>();

    if (_type == playerType::Crewmate) _invisibleCooldown.Reset();
    // The impostor's campaign-monster freeze (victim pivot) arrives with the monster.

    if (engine::CharacterLocomotion* loco = _locomotion.Get()) {
        _interactAbility = loco->GetAbility<engine::InteractAbility>();
        if (!IsOwner())
            if (auto* interact = _interactAbility.Get()) interact->SetEnabled(false);
    }

    WorldPlayers& all = WorldPlayers::Of(world);
    // Two keys lead to the same player, so a physics hit on a child object with the collider
    // resolves just as the root does.
    all.players[&GetGameObject()] = this;
    if (auto* c = _collider.Get()) all.players[&c->GetGameObject()] = this;
    ApplyCustomRoomSettings();

    // A bot keeps its input handler: its brain walks it through the same command as a person.
    if (_spawnedBot) _cameraController.Reset();

    _thisPosition = GetTransform().Position();
    // Current and previous avatar positions start equal to the root's, so the first step sees no
    // movement that did not happen.
    _avatarPosition = _oldAvatarPosition = _thisPosition;
    // Copies start where they were created, not at the origin, until the first message.
    replay_.Reset(NetworkedPlayerState(_thisPosition, RootYaw(), 0.0));
    // The host lets a guest's character start where it was created (the spawn it was given).
    acceptance_.Reset(_thisPosition, NetworkTime());
    // From now on OnEnable may put the player back into the map. Before this point the collider is
    // not known, and Init makes the entries itself.
    initialised_ = true;
}

void NetworkedPlayer::OnLateSetup() {
    // Named now, so the tag is too; it reads the player's facts every frame from here on.
    if (!_tagTemplate.empty() && !GetComponentInChildren<PlayerTag>(true)) PlayerTag::Attach(*this, _tagTemplate);
    // The base has named the root; the body follows its name.
    if (CharacterAvatar* avatar = _avatar.Get()) {
        // This must wait for late set-up, because in Awake the root may not have its final name
        // yet: the base gives it in a routine.
        avatar->GetGameObject().SetName(GetGameObject().Name() + " Avatar");
        if (IsLocalPlayer()) {
            engine::Transform& root = GetTransform();
            // The local body is tied to the root, then placed exactly on it with the vertical
            // offset. That drops whatever distance built up while the two were apart.
            avatar->GetTransform().SetParent(&root, true);
            avatar->GetTransform().SetPositionAndRotation(
                root.Position() + engine::Up() * _avatarVerticalOffset, root.Rotation());
        }
    }
}

// Gives other characters their minimap icon and first visibility, once it is known who is playing
// here. It ends early in the lobby, for the local person's own character and when there is no
// session.
engine::Routine NetworkedPlayer::LateSetupRoutine() {
    co_await engine::NextFrame{};
    IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    if (match && match->GetGameMode() == gameMode::Lobby) co_return;
    if (IsOwner() && !_spawnedBot) co_return;
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager) co_return;
    // The session is fetched again on each check because it can go away while the routine is
    // suspended. A missing session also ends the wait, and the test that follows then leaves the
    // routine.
    co_await engine::Until{[this] {
        RoomSession* m = RoomSession::Of(GetWorld());
        return !m || m->LocalPlayer() != nullptr;
    }};
    manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->LocalPlayer()) co_return;
    // Only teammates of the local player get an icon. If a crewmate plays here, another crewmate's
    // copy receives one and the impostor's does not.
    if (manager->LocalPlayer()->Type() == _type) AssignIcon();
    co_await engine::NextFrame{};
    // The replicated value is preferred when there is one, so a player who hid before this machine
    // joined is shown correctly from the start.
    RefreshHidenState(_stats ? _stats->GetHiden() : _hiden);
}

// Picks the speed entry the room has chosen for this player's role. The result is null without a
// session, room settings or speed table, so callers have to check it.
const SpeedSettings* NetworkedPlayer::RoomSpeed() const {
    RoomSession* manager = RoomSession::Of(GetWorld());
    CustomRoomSettings* table = CustomRoomSettings::Instance(GetWorld());
    RoomSettings* room = manager ? manager->GetRoomSettings() : nullptr;
    if (!room || !table) return nullptr;
    const std::uint8_t index =
        _type == playerType::Imposter ? room->ImpostorSpeed().Get() : room->CrewmateSpeed().Get();
    return table->SpeedAt(index);
}

// Room values replace the template's cooldowns only in a multiplayer match with custom settings
// switched on. In every other case the registered field values stay in force. Each role has just
// its own cooldown changed: kills for the impostor, invisibility for the others.
void NetworkedPlayer::ApplyCustomRoomSettings() {
    IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    RoomSession* manager = RoomSession::Of(GetWorld());
    RoomSettings* room = manager ? manager->GetRoomSettings() : nullptr;
    if (!match || match->GetGameMode() != gameMode::Multiplayer || !room || !room->CustomSettings().Get())
        return;
    RestoreSpeed();
    if (_type == playerType::Imposter)
        _attackCooldown.SetTime(room->ImpostorKillCooldown().Get(), true);
    else
        _invisibleCooldown.SetTime(room->CrewmatesAbilityCooldown().Get(), true);
}

// Sets the motor from the room's speed on the owning machine only. The value goes to the two
// horizontal axes and the vertical one stays zero, so a speed of 0.2 becomes {0.2, 0, 0.2}. Any
// missing piece leaves the motor as it is. It is used at set-up and again when a kill has
// finished.
void NetworkedPlayer::RestoreSpeed() {
    IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    RoomSession* manager = RoomSession::Of(GetWorld());
    RoomSettings* room = manager ? manager->GetRoomSettings() : nullptr;
    if (!IsOwner() || !match || match->GetGameMode() != gameMode::Multiplayer || !room ||
        !room->CustomSettings().Get())
        return;
    if (const SpeedSettings* speed = RoomSpeed())
        if (engine::CharacterLocomotion* loco = _locomotion.Get())
            loco->SetMotorAcceleration({speed->PhysicalSpeed(), 0.f, speed->PhysicalSpeed()});
}

// ---- lifecycle ----

void NetworkedPlayer::OnEnable() {
    if (UpdateManager* updates = UpdateManager::Instance(GetWorld())) updates->AddUpdateable(this, false);
    // The zero check keeps a second enable from adding another listener, which would make every
    // event arrive twice.
    if (RoomSession* manager = RoomSession::Of(GetWorld()); manager && eventSubscription_ == 0)
        eventSubscription_ =
            manager->OnReceiveEvent.Add([this](const RoomEvent& e) { OnNetworkEvent(e); });
    // OnDisable removed this player's entries, so enabling it again has to restore both keys. On a
    // first enable before Init there is nothing to restore.
    if (initialised_) {
        WorldPlayers& all = WorldPlayers::Of(GetWorld());
        all.players[&GetGameObject()] = this;
        if (auto* c = _collider.Get()) all.players[&c->GetGameObject()] = this;
    }
}

void NetworkedPlayer::OnDisable() {
    if (UpdateManager* updates = UpdateManager::Instance(GetWorld())) updates->RemoveUpdateable(this);
    WorldPlayers& all = WorldPlayers::Of(GetWorld());
    // Entries are erased by value, which catches both keys even if the collider is already gone.
    std::erase_if(all.players, [this](const auto& entry) { return entry.second == this; });
    if (RoomSession* manager = RoomSession::Of(GetWorld()); manager && eventSubscription_ != 0)
        manager->OnReceiveEvent.Remove(eventSubscription_);
    // Cleared even when no session was found, so the next OnEnable subscribes afresh.
    eventSubscription_ = 0;
}

void NetworkedPlayer::OnDestroy() {
    IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    const bool over = match && match->IsGameOver();
    NetworkedPlayerBase::OnDestroy();
    UnlinkTasks();
    // The listener is removed from the level it was added to, held as a reference. If that level
    // no longer exists the cast gives null and only the id is cleared.
    if (auto* level = dynamic_cast<LevelManager*>(pauseSource_.Get()); level && pauseSubscription_)
        level->OnPause.Remove(pauseSubscription_);
    pauseSubscription_ = 0;
    if (auto* level = dynamic_cast<LevelManager*>(spawnSource_.Get()); level && spawnSubscription_)
        level->OnPlayerSpawned.Remove(spawnSubscription_);
    spawnSubscription_ = 0;
    if (over) return;
    // A body that is not a child of the root does not disappear with it, so it is destroyed
    // explicitly.
    if (CharacterAvatar* avatar = _avatar.Get()) GetWorld().Destroy(&avatar->GetGameObject());
    if (auto* manager = subscribedManager_.Get(); manager && hostSubscription_)
        manager->OnHostMigration.Remove(hostSubscription_);
    hostSubscription_ = 0;
}

// The template depends on _dead, so the flag must be set before the call to get the ghost. The new
// body is only returned: _avatar is unchanged, and the caller has to store the copy and deal with
// the old one.
CharacterAvatar* NetworkedPlayer::InstantiateAvatar() {
    CharacterAvatar* copy = CharacterAvatar::Create(GetWorld(), _dead ? _ghostAvatar : _playerAvatar,
                                                    GetTransform().Position(), GetTransform().Rotation());
    PaintInPlayerColor(copy);
    return copy;
}

void NetworkedPlayer::Disable() {
    SetEnabled(false);
    if (engine::CharacterLocomotion* loco = _locomotion.Get()) loco->SetEnabled(false);
}

void NetworkedPlayer::OnHostMigration() {
    if (auto* interact = _interactAbility.Get()) interact->SetEnabled(true);
    if (auto* hide = _hideAbility.Get()) hide->SetEnabled(true);
    // A bot now belongs to this machine when it became the host: it has to move here now.
    if (IsOwner() && !_dead && !_killing)
        if (engine::CharacterLocomotion* loco = _locomotion.Get()) loco->SetEnabled(true);
    // The handler follows the pause state, so a change of host does not let a paused character
    // walk. A player without a command object counts as not paused.
    if (IsOwner())
        if (auto* handler = _locomotionHandler.Get()) handler->SetEnabled(!commands_ || !commands_->Paused());
}

// ---- per frame ----

void NetworkedPlayer::ManagedUpdate() {
    const bool owner = IsOwner();
    if (owner) {
        const PlayerCommand& command = CurrentCommand();
        _hideInput = command.hide;
        _invisibleInput = command.invisibility;
        _killInput = command.kill;
    }
    InvisibilityStep();
    if (_type == playerType::Crewmate)
        HideStep();
    else
        KillStep();
    // Cleared in the same frame, so one press cannot trigger an ability again in the next.
    if (owner) _hideInput = _invisibleInput = _killInput = false;
}

// The cooldown ticks on every machine, before the ownership test. Because it ticks first, a
// cooldown that runs out in this frame already allows a kill in this frame. The step only sends a
// request; _killing is set later by PerformKill.
void NetworkedPlayer::KillStep() {
    _attackCooldown.Tick();
    if (!IsOwner() || _attackCooldown.Running() || !_killInput || _killing) return;
    _killInput = false;
    RequestKill();
}

// No victim is chosen here: the session is handed the attacker alone. Listeners are told first,
// even when there is no session and the request ends as a log line.
void NetworkedPlayer::RequestKill() {
    OnKillRequested.Invoke();
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager) {
        GetWorld().Logger().Info("Requesting kill to server");
        return;
    }
    manager->RequestPlayerKill(*this);
}

// The owner sends its state and checks its height in the fixed step. The local player's body is
// advanced here and all others in LateUpdate, so no body is moved by both. A bot driven by this
// machine therefore sends its state here but has its body moved there.
void NetworkedPlayer::ManagedFixedUpdate() {
    if (!IsOwner()) return;
    NetworkPlayerUpdateWrite();
    HeightCheck();
    if (IsLocalPlayer()) AvatarRoutine();
}

void NetworkedPlayer::LateUpdate() {
    if (!IsLocalPlayer()) AvatarRoutine();
    // Runs after the avatar step, so the held victim is handled once the killer's body has its
    // place for this frame.
    HoldVictim();
}

void NetworkedPlayer::HeightCheck() {
    LevelManager* level = LevelManager::Instance(GetWorld());
    engine::PhysicsWorld* physics = engine::GetPhysics(GetWorld());
    if (!level || !physics) return;
    const engine::Vector3 p = GetTransform().Position();
    const float minimum = level->MinLevelHeight();
    // A crewmate hidden in a vent stands in the shaft under the floor on purpose.
    if (p.y >= minimum || _hiden) return;
    engine::RaycastHit hit;
    if (!physics->Raycast({p.x, minimum + 2.f, p.z}, -engine::Up(), hit, 10.f)) return;
    SetPosition(hit.point + engine::Up());
}

// ---- kills ----

NetworkedPlayer* NetworkedPlayer::TestTarget(bool& hitVent) {
    hitVent = false;
    engine::PhysicsWorld* physics = engine::GetPhysics(GetWorld());
    if (!physics) return nullptr;
    engine::Transform& root = GetTransform();
    // The offset is in the character's own space, so the sphere turns with the character and stays
    // on the same side of it.
    const engine::Vector3 reach = root.TransformPoint(_attackOffset);
    // The hits go into a buffer of fixed size that is reused between calls. No more colliders than
    // it can hold are examined.
    const int count = physics->OverlapSphere(reach, _attackRange, _overlapHits.data(),
                                             static_cast<int>(_overlapHits.size()), _attackLayer);
    // The nearest crewmate in reach is the one taken, whatever order the physics lists them in.
    NetworkedPlayer* nearest = nullptr;
    float nearestDistance = 0.f;
    for (int i = 0; i < count; ++i) {
        engine::Collider* c = _overlapHits[static_cast<std::size_t>(i)];
        engine::GameObject& object = c->GetGameObject();
        engine::Transform& colliderRoot = engine::PhysicsWorld::RootOf(*c);
        // Skips the attacker's own colliders, whether they sit on this object or elsewhere under
        // the same root.
        if (&object == &GetGameObject() || &colliderRoot == &root.Root()) continue;
        NetworkedPlayer* candidate = object.GetComponent<NetworkedPlayer>();
        // The collider that was hit may be on a child, so the player component is looked for on
        // the root as well.
        if (!candidate) candidate = colliderRoot.GetGameObject().GetComponent<NetworkedPlayer>();
        // This comes before the hiding spot test, so a dead or invisible player can neither be
        // chosen nor set hitVent.
        if (candidate && (candidate->Dead() || candidate->IsInvisible())) continue;
        bool spot = false;
        for (const auto& component : object.Components())
            if (dynamic_cast<IHidingSpot*>(component.get())) spot = true;
        // The first hiding spot only sets the flag and is not considered as a victim.
        if (!hitVent && spot) {
            hitVent = true;
            continue;
        }
        if (!candidate || candidate->Type() != playerType::Crewmate) continue;
        const engine::Vector3 d = candidate->GetTransform().Position() - reach;
        // Squared distance on the ground plane: it gives the same order as the real distance
        // without a root, and height does not count. An offset of (1, 3, 1) gives 2 and beats (2,
        // 0, 0) with 4, although it is farther away in space. On a tie the one found first stays.
        const float distance = d.x * d.x + d.z * d.z;
        if (!nearest || distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void NetworkedPlayer::PerformKill(NetworkedPlayer& target) {
    // Stays set until KillSequence clears it. Meanwhile KillStep starts no second kill and
    // OnHostMigration does not switch locomotion on.
    _killing = true;
    heldVictim_ = &target;
    victimPivot_ = VictimPivot();
    target.StopForKill();
    if (CharacterAvatar* avatar = _avatar.Get())
        if (engine::Animator* animator = avatar->GetAnimator()) {
            // The kill animation runs in step with physics. KillSequence puts the mode back to
            // normal, so the two have to be changed together.
            animator->SetUpdateMode(engine::AnimatorUpdateMode::AnimatePhysics);
            animator->Play("Kill");
        }
    // Movement stops on every machine that shows the kill, but only the owner gets it back at the
    // end of KillSequence; on the copies it was off already.
    if (engine::CharacterLocomotion* loco = _locomotion.Get()) {
        loco->SetEnabled(false);
        // Only where the handler steers the character (its owner) does the kit hold it still.
        if (_locomotionHandler && IsOwner()) loco->EnableState("DeathStart");
    }
    if (IsLocalPlayer())
        if (auto* camera = _cameraController.Get()) camera->SetEnabled(false);
    // The routine takes the victim as a reference that can become empty, because the player may be
    // destroyed during the wait.
    StartRoutine(KillSequence(&target));
}

void NetworkedPlayer::PerformDeath(NetworkedPlayer&) {
    if (auto* c = _collider.Get()) c->SetEnabled(false);
    // The blow lands: a spray of red where the victim stood.
    engine::SpawnBurst(GetWorld(), GetTransform().Position() + engine::Vector3{0.f, 0.7f, 0.f}, engine::bursts::Kill());
    // Set before the icon refresh and OnDeath, so whatever asks during those calls already finds a
    // dead player.
    _dead = true;
    RefreshMinimapIcon();
    if (CharacterAvatar* avatar = _avatar.Get()) avatar->GetGameObject().SetActive(true);
    OnDeath.Invoke(*this);
    if (auto* interact = _interactAbility.Get()) interact->SetEnabled(false);
}

// Plays both halves of the kill, waits for _killDuration, then turns the victim into a ghost and
// gives the killer its controls back. Everything up to TrySetGame runs on each machine that
// performs the kill; the rest is for the owner.
engine::Routine NetworkedPlayer::KillSequence(engine::Ref<NetworkedPlayer> victim) {
    if (NetworkedPlayer* v = victim.Get())
        if (CharacterAvatar* body = v->Avatar()) {
            body->GetGameObject().SetActive(true);
            if (engine::Animator* animator = body->GetAnimator()) animator->Play("Swallow");
            body->Swallow();
        }
    co_await engine::Seconds{_killDuration};
    if (CharacterAvatar* avatar = _avatar.Get())
        if (engine::Animator* animator = avatar->GetAnimator()) {
            animator->SetUpdateMode(engine::AnimatorUpdateMode::Normal);
            animator->CrossFade("Idle", 0.1f);
        }
    // Looked up again after the wait. If the victim has left in the meantime this part is skipped,
    // and the killer is still released below.
    if (NetworkedPlayer* v = victim.Get()) {
        v->GetGameObject().SetActive(false);
        v->SwapGhostAvatar();
    }
    // Cleared before any early exit, so a kill that ends the match or belongs to another machine
    // does not leave the killer stuck in the killing state.
    _killing = false;
    heldVictim_.Reset();
    LevelManager* level = LevelManager::Instance(GetWorld());
    // The match gets its chance to end before GameOver is read. If this kill decided it, the
    // killer's locomotion and camera stay off.
    if (level) level->TrySetGame();
    if ((level && level->GameOver()) || !IsOwner()) co_return;
    // Reverses what PerformKill did. The state is tested first because PerformKill enables it only
    // for an owner with an input handler.
    if (engine::CharacterLocomotion* loco = _locomotion.Get()) {
        loco->SetEnabled(true);
        if (loco->IsStateActive("DeathStart")) loco->DisableState("DeathStart");
    }
    if (IsLocalPlayer())
        if (auto* camera = _cameraController.Get()) camera->SetEnabled(true);
    RestoreSpeed();
}

// ---- visibility ----

namespace {
// Null when there is no session, when the local player does not exist yet or when it is of another
// type. The callers then decide without a viewer.
const NetworkedPlayer* LocalCharacter(engine::World& world) {
    RoomSession* manager = RoomSession::Of(world);
    return manager ? dynamic_cast<const NetworkedPlayer*>(manager->LocalPlayer()) : nullptr;
}
}  // namespace

void NetworkedPlayer::RefreshAvatarVisibility() {
    CharacterAvatar* avatar = _avatar.Get();
    if (!avatar) return;
    const NetworkedPlayer* local = LocalCharacter(GetWorld());
    const PlayerFacts localFacts = local ? local->Facts() : PlayerFacts{};
    // The rule works on plain facts about the two players, and a null second argument means that
    // nobody is known to be looking. The facts live on this stack frame, so the pointer is valid
    // only during the call.
    avatar->SetVisible(AvatarVisible(Facts(), local ? &localFacts : nullptr));
}

void NetworkedPlayer::RefreshMinimapIcon() {
    const NetworkedPlayer* local = LocalCharacter(GetWorld());
    // The local player's own icon is never switched here.
    if (local == this) return;
    engine::GameObject* icon = MinimapIcon();
    if (!icon) return;
    const PlayerFacts localFacts = local ? local->Facts() : PlayerFacts{};
    // The answer has three states: show, hide, or empty, which leaves the icon as it is.
    if (std::optional<bool> show = MinimapIconVisible(Facts(), local ? &localFacts : nullptr))
        icon->SetActive(*show);
}

void NetworkedPlayer::RefreshHidenState(bool hidden) {
    // The replicated flag is taken over, so a late joiner hides a player already in a spot.
    _hiden = hidden;
    RefreshAvatarVisibility();
}

// Without a minimap in the world no icon is made, and an existing one is left alone.
void NetworkedPlayer::AssignIcon() {
    if (!GetWorld().FindObjectOfType<engine::MiniMap>()) return;
    StartRoutine(AssignIconRoutine());
}

engine::Routine NetworkedPlayer::AssignIconRoutine() {
    // The old icon goes first, so a repeated call replaces it and does not stack a second one on
    // top. If the settings name no template, the player ends up with none.
    if (engine::GameObject* old = _minimapIcon.Get()) GetWorld().Destroy(old);
    _minimapIcon.Reset();
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    if (!settings || settings->PlayerMinimapIcon().empty()) co_return;
    // Created as a child of the player, so it follows the character without further updates.
    engine::GameObject* icon = GetWorld().Instantiate(
        settings->PlayerMinimapIcon(), GetTransform().Position(), GetTransform().Rotation(), &GetTransform());
    if (!icon) co_return;
    _minimapIcon = icon;
    co_await engine::NextFrame{};
    // Read again after the pause, since the icon may have been destroyed in that frame.
    if (engine::GameObject* placed = _minimapIcon.Get()) {
        // The multiplier applies to the scale the template came with: a scale of 0.5 and a
        // multiplier of 1.4 give 0.7.
        placed->GetTransform().SetLocalScale(placed->GetTransform().LocalScale() *
                                             settings->TeammateIconSizeMultiplier());
        if (PlayerSkinEvent* tint = placed->GetComponentInChildren<PlayerSkinEvent>(true)) tint->SetColor(_color);
        RefreshMinimapIcon();
    }
}

}  // namespace game
