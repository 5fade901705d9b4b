// The player's side of movement replication: the owner's write step and position broadcasts,
// the copies' handling of events 9 and 12, and the avatar step that drags the body after the
// root on every machine.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/network/CustomRoomSettings.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/NetworkView.h"
#include "game/network/RoomSettings.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"

namespace game {

// Inside a room this is the room's server time, so stamps taken on different machines can be
// compared; outside one it falls back to the world's own clock. The send stamps, replay times and
// acceptance checks below all take their time from here.
double NetworkedPlayer::NetworkTime() const {
    if (RoomSession* manager = RoomSession::Of(GetWorld()); manager && manager->InRoom())
        return manager->ServerTime();
    return GetWorld().Time().Time();
}

float NetworkedPlayer::RootYaw() const {
    return GetTransform().EulerAngles().y;
}

// Replaces only the yaw and keeps the root's current pitch and roll. It writes the transform
// directly, past the locomotion, and leaves _thisPosition to the caller.
void NetworkedPlayer::PlaceRoot(const engine::Vector3& position, float yaw) {
    engine::Vector3 euler = GetTransform().EulerAngles();
    euler.y = yaw;
    GetTransform().SetPositionAndRotation(position, engine::Euler(euler));
}

// An enabled locomotion does the placing itself; otherwise the transform is written directly.
// _thisPosition is updated at once because the owner's next sample and broadcast read it, possibly
// before the avatar step refreshes it from the root.
void NetworkedPlayer::SetPositionRotation(const engine::Vector3& position, float yaw) {
    engine::CharacterLocomotion* loco = _locomotion.Get();
    if (loco && loco->Enabled())
        loco->SetPositionAndRotation(position, engine::Euler(0.f, yaw, 0.f));
    else
        PlaceRoot(position, yaw);
    _thisPosition = position;
    // On a copy this is the machine's own placement (a kill's, a rejoin's): where it now stands.
    if (!IsOwner()) acceptance_.Reset(position, NetworkTime());
}

void NetworkedPlayer::SetPosition(const engine::Vector3& position) {
    engine::CharacterLocomotion* loco = _locomotion.Get();
    if (loco && loco->Enabled())
        loco->SetPosition(position);
    else
        GetTransform().SetPosition(position);
    _thisPosition = position;
    if (!IsOwner()) acceptance_.Reset(position, NetworkTime());
}

// Moves nothing itself: it opens a grant for this one position, valid from now until GRANT_SECONDS
// later, which the acceptance check can then draw on.
void NetworkedPlayer::AllowPlace(const engine::Vector3& position) {
    const double now = NetworkTime();
    acceptance_.Allow(MovementAcceptance::Grant::Place, position, now, now + MovementAcceptance::GRANT_SECONDS);
}

// An upper bound for the host's check, not the current speed: the larger horizontal motor
// acceleration times the largest multiplier of any movement type, and never a multiplier below 1.
// With accelerations 4 and 5 and type multipliers 1.5 and 2, the result is 5 * 2 = 10.
float NetworkedPlayer::MaxGroundSpeed() const {
    float speed = 0.f, multiplier = 1.f;
    if (const engine::CharacterLocomotion* loco = _locomotion.Get()) {
        speed = std::max(loco->MotorAcceleration().x, loco->MotorAcceleration().z);
        multiplier = std::max(multiplier, loco->SpeedMultiplier());
        for (const engine::MovementType& type : loco->MovementTypes())
            multiplier = std::max(multiplier, type.speedMultiplier);
    }
    // The owner's motor takes the room's speed when the room's own settings are on.
    RoomSession* manager = RoomSession::Of(GetWorld());
    RoomSettings* room = manager ? manager->GetRoomSettings() : nullptr;
    // The room's table can only raise the bound, because the larger of the two speeds is kept
    // before the multiplier is applied.
    if (room && room->CustomSettings().Get())
        if (const SpeedSettings* table = RoomSpeed()) speed = std::max(speed, table->PhysicalSpeed());
    return speed * multiplier;
}

float NetworkedPlayer::GetNetworkLerpMultiplier() const {
    const SpeedSettings* speed = RoomSpeed();
    return (speed ? speed->NetworkLerpSpeed() : 1.f) * _avatarLerpSpeedMultiplier;
}

// ---- owner ----

void NetworkedPlayer::NetworkPlayerUpdateWrite() {
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->InRoom()) return;
    const std::vector<RoomMember>& list = manager->PlayerList();
    // Runs parallel to the member list. The local player and members without a character here get
    // their number filled in but are never marked present.
    std::vector<SyncReceiver> receivers(list.size());
    const std::int32_t local = manager->LocalPlayerNumber();
    const std::int32_t host = manager->HostNumber();
    const engine::Vector3 here = GetTransform().Position();
    for (std::size_t i = 0; i < list.size(); ++i) {
        SyncReceiver& r = receivers[i];
        r.number = list[i].number;
        if (r.number == local) continue;
        NetworkedPlayerBase* other = manager->GetPlayerById(r.number);
        if (!other) continue;
        r.present = true;
        // The host is entered at a quarter of its real distance, so a host 20 m away counts like a
        // guest at 5 m.
        r.distance = glm::distance(here, other->GetTransform().Position()) * (r.number == host ? 0.25f : 1.f);
    }
    engine::CharacterLocomotion* loco = _locomotion.Get();
    const double now = NetworkTime();
    // The position comes from _thisPosition, the same field BroadCastPosition sends, while the
    // velocity is zero when there is no locomotion.
    const NetworkedPlayerState sample(_thisPosition, loco ? loco->Velocity() : engine::Vector3{0.f},
                                      RootYaw(), now);
    // Every machine of the room sends on the room's ticks, so the room service gets a tick's
    // movement together and sends each receiver one datagram with all of it.
    const float multiplier = manager->GetSendRateMultiplier();
    const std::optional<RoomFacts> room = manager->CurrentRoom();
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    const RoomTicks ticks = RoomTicks::For(room ? std::string_view(room->name) : std::string_view(),
                                           settings ? settings->MovementTicksPerSecond() : 0.f, multiplier);
    // The sender decides what is due and calls back once per message with its one receiver. Only a
    // message marked at rest is raised as reliable.
    const bool sent = sender_.Step(
        sample, receivers, Rates(), GetWorld().Time().FixedDeltaTime(), multiplier, now, _id,
        [manager](std::int32_t to, const MovementMessage& message) {
            EventOptions options;
            options.targets = std::vector<std::int32_t>{to};
            options.reliable = message.atRest;
            manager->Raise(message, options);
        },
        ticks);
    if (sent) manager->Flush();
}

void NetworkedPlayer::BroadCastPosition() {
    BroadCastPosition(_thisPosition, RootYaw());
}

// Announces a placement but does not move the player. The sender is told before the room check, so
// its record is updated even when nothing can be raised, and both the record and the event carry
// the same time stamp.
void NetworkedPlayer::BroadCastPosition(const engine::Vector3& position, float yaw) {
    if (!IsOwner()) return;
    engine::CharacterLocomotion* loco = _locomotion.Get();
    const double now = NetworkTime();
    sender_.Broadcast(
        NetworkedPlayerState(position, loco ? loco->Velocity() : engine::Vector3{0.f}, yaw, now));
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->InRoom()) return;
    EventOptions options;
    options.receivers = EventReceivers::Others;
    options.reliable = true;
    manager->Raise(PositionBroadcast{_id, position, yaw, now}, options);
    manager->Flush();
}

// ---- copies ----

bool NetworkedPlayer::FromOwner(const RoomEvent& event) const {
    // An unbound view has no owner to compare with, so no event passes as the owner's until it is
    // bound.
    NetworkView* view = View();
    return view && view->IsBound() && event.sender == view->OwnerNumber();
}

bool NetworkedPlayer::FromHost(const RoomEvent& event) const {
    RoomSession* manager = RoomSession::Of(GetWorld());
    return manager && manager->InRoom() && event.sender == manager->HostNumber();
}

void NetworkedPlayer::OnNetworkEvent(const RoomEvent& event) {
    const auto code = static_cast<NetworkEvents>(event.code);
    if (code != NetworkEvents::NetworkPlayerState && code != NetworkEvents::BroadcastPlayerPosition) return;
    // Every player object may see the event, so the id is read first and events for other players
    // leave quietly, before any sender check or warning.
    std::optional<std::uint8_t> id = MovementEventPlayerId(event.payload);
    if (!id || *id != _id) return;
    engine::Log& log = GetWorld().Logger();
    // False on the owner's own machine whoever sent the event, so an owner never replays its own
    // movement and can only be moved here by the host's event 12.
    const bool fromOwner = !IsOwner() && FromOwner(event);
    if (!fromOwner) {
        // Only the machine that moves a player may say where it is, and the host, which puts a
        // guest back when it refused the guest's move (event 12 with the guest's id).
        if (code == NetworkEvents::BroadcastPlayerPosition && FromHost(event)) {
            if (std::optional<PositionBroadcast> correction = PositionBroadcast::FromPayload(event.payload))
                TakeHostCorrection(*correction);
            else
                log.Warningf("Dropped movement event 12 for player {}: malformed payload", _id);
        } else if (!IsOwner()) {
            log.Warningf("Dropped movement event {} for player {} from player {}, who does not own it",
                         event.code, _id, event.sender);
        }
        return;
    }
    if (code == NetworkEvents::NetworkPlayerState) {
        std::optional<MovementMessage> message = MovementMessage::FromPayload(event.payload);
        if (!message) {
            log.Warningf("Dropped movement event 9 for player {}: malformed payload", _id);
            return;
        }
        // The copy walks the first state, each step and the owner's state at sending: all of it
        // must be somewhere the character can be.
        if (!AcceptMove(message->Path())) return;
        replay_.Receive(*message, NetworkTime());  // an older message than the one played is dropped
        return;
    }
    std::optional<PositionBroadcast> broadcast = PositionBroadcast::FromPayload(event.payload);
    if (!broadcast) {
        log.Warningf("Dropped movement event 12 for player {}: malformed payload", _id);
        return;
    }
    // A broadcast is checked as a path of one point, so a jump sent as event 12 meets the same
    // test as ordinary movement.
    if (!AcceptMove(std::span<const engine::Vector3>(&broadcast->position, 1))) return;
    PlaceRoot(broadcast->position, broadcast->yaw);
    _thisPosition = broadcast->position;
    // The replay must jump along with the root; otherwise the next avatar step would place the
    // root from the states it still held and undo the teleport.
    replay_.Teleport(broadcast->position, broadcast->yaw, NetworkTime(), broadcast->sendTime);
}

// ---- the host's check of its guests' moves ----

bool NetworkedPlayer::AcceptMove(std::span<const engine::Vector3> path) {
    // Returns whether the caller may apply the move. On a refusal the caller returns before
    // touching the root or the replay, so the host's copy does not follow the refused path.
    const double now = NetworkTime();
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->IsHost()) {
        // Only the host decides; the others keep track, so a machine that becomes host knows
        // where everybody was.
        if (!path.empty()) acceptance_.Reset(path.back(), now);
        return true;
    }
    if (acceptance_.Accept(path, MaxGroundSpeed(), now)) return true;
    // Limits how often a refusal is logged and answered. Refused moves between two corrections are
    // still dropped, just without a message.
    if (acceptance_.CorrectionDue(now)) {
        float farthest = 0.f;
        // Finds the point to name in the warning: for path points 3, 12 and 7 m from the last
        // accepted position, it reports the one at 12 m. The search does not affect the verdict.
        engine::Vector3 where = acceptance_.Position();
        for (const engine::Vector3& p : path)
            if (const float d = glm::distance(p, acceptance_.Position()); d > farthest) {
                farthest = d;
                where = p;
            }
        GetWorld().Logger().Warningf(
            "Refused the move of player {} to ({:.1f}, {:.1f}, {:.1f}): {:.1f} m from where the host last "
            "saw it, farther than it can go; it is put back",
            _id, where.x, where.y, where.z, farthest);
        SendMoveCorrection(now);
    }
    return false;
}

// Sends the last accepted position with this copy's current yaw to everyone else in the room, not
// just the owner, so the other copies, which accept moves without judging them, are put back too.
void NetworkedPlayer::SendMoveCorrection(double now) {
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->InRoom()) return;
    EventOptions options;
    options.receivers = EventReceivers::Others;
    options.reliable = true;
    manager->Raise(PositionBroadcast{_id, acceptance_.Position(), RootYaw(), now}, options);
    manager->Flush();
}

void NetworkedPlayer::TakeHostCorrection(const PositionBroadcast& correction) {
    const double now = NetworkTime();
    if (IsOwner()) {
        GetWorld().Logger().Warningf("The host put player {} back at ({:.1f}, {:.1f}, {:.1f})", _id,
                                     correction.position.x, correction.position.y, correction.position.z);
        // Goes through the locomotion when it is enabled, unlike the copies' branch below, which
        // writes the root directly.
        SetPositionRotation(correction.position, correction.yaw);
        // Nothing queued from the refused place goes out after it.
        sender_.Broadcast(NetworkedPlayerState(correction.position, correction.yaw, now));
        return;
    }
    PlaceRoot(correction.position, correction.yaw);
    _thisPosition = correction.position;
    replay_.Teleport(correction.position, correction.yaw, now, correction.sendTime);
    // The copy's record must follow the correction, or this machine would start from the refused
    // place if it later became host.
    acceptance_.Reset(correction.position, now);
}

// ---- the avatar step ----

void NetworkedPlayer::AvatarRoutine() {
    CharacterAvatar* avatar = _avatar.Get();
    if (!avatar) return;
    engine::Transform& root = GetTransform();
    engine::Transform& body = avatar->GetTransform();
    const float dt = GetWorld().Time().DeltaTime();
    const engine::Vector3 up = engine::Up() * _avatarVerticalOffset;

    // While a body lies dead and is no ghost, the replay is not consulted: the root stays where it
    // was placed and the body glides to it, closing a clamped share of the gap each frame.
    if (_dead && !_ghost) {
        _thisPosition = root.Position();
        _avatarPosition = glm::mix(_avatarPosition, _thisPosition,
                                   engine::Clamp01(_avatarLerpSpeedMultiplier * dt * _localLerpMultiplier));
        body.SetPositionAndRotation(_avatarPosition + up, root.Rotation());
        return;
    }

    // Measured before the root moves this frame, so a jump in _thisPosition made since the last
    // step by a teleport or placement shows up here and the body skips the glide.
    const bool snap = glm::distance(_avatarPosition, _thisPosition) >= _snapDistance;
    const bool owner = IsOwner();
    if (owner) {
        _avatarPosition = body.Position();
    } else {
        // The unclamped value is kept because reaching 1 means the step has been played out; the
        // clamped one keeps the root from running past the target state.
        const float lerp = replay_.LerpTime(NetworkTime());
        const float t = engine::Clamp01(lerp);
        const NetworkedPlayerState& from = replay_.PrevState();
        const NetworkedPlayerState& to = replay_.State();
        // Turns the short way round: from 350 to 10 degrees the difference is +20, so halfway
        // gives 360 rather than 180.
        const float yaw = from.Rotation + engine::DeltaAngle(from.Rotation, to.Rotation) * t;
        PlaceRoot(glm::mix(from.Position, to.Position, t), yaw);
        // Advances only after the root was placed, so the end of the current step is shown before
        // the next one starts.
        if (lerp >= 1.f) replay_.Advance();
    }
    _thisPosition = root.Position();

    if (snap || owner) {
        _avatarPosition = _thisPosition;
    } else {
        // Moves at a steady speed instead of by a fraction of the gap, covering at most the
        // multiplier times the frame time and never overshooting.
        _avatarPosition =
            engine::MoveTowards(_avatarPosition, _thisPosition, GetNetworkLerpMultiplier() * dt);
        const engine::Vector3 gap = _avatarPosition - _thisPosition;
        // The limit is a squared distance, so it is met within about 0.032 m. It is tested before
        // the height is copied below, so a vertical gap counts as well.
        if (glm::dot(gap, gap) < 0.001f) replay_.Advance();
        _avatarPosition.y = _thisPosition.y;
    }

    const bool local = IsLocalPlayer();
    if (local) {
        engine::CharacterLocomotion* loco = _locomotion.Get();
        const engine::Vector3 v = loco ? loco->Velocity() : engine::Vector3{0.f};
        // This is the squared speed, which saves a square root: moving at 3 gives 9.
        _animatorSpeed = glm::dot(v, v);
        _oldAvatarPosition = _thisPosition;
    } else if (dt > 0.f) {
        // Reached only when time has passed, since the next line divides by dt. On a zero-length
        // frame the speed and the old position keep their values.
        const engine::Vector3 step = _oldAvatarPosition - _avatarPosition;
        // The blend weight reaches 1 at frames of 0.01 s or longer, where the new value simply
        // replaces the old; a 0.005 s frame mixes half and half.
        _animatorSpeed = glm::mix(_animatorSpeed, glm::dot(step, step) / dt, engine::Clamp01(dt * 100.f));
        _oldAvatarPosition = _avatarPosition;
    }
    avatar->SetMoving(_animatorSpeed > _walkAnimationSpeedThreshold);

    if (!local) body.SetPosition(_avatarPosition + up);
    // The owner's body copies the root's rotation exactly, while a copy's eases towards it. The
    // weight is clamped to the 0 to 1 range glm::lerp expects, and the blend is normalized because
    // a linear mix of quaternions loses unit length.
    if (owner)
        body.SetRotation(root.Rotation());
    else
        body.SetRotation(glm::normalize(
            glm::lerp(body.Rotation(), root.Rotation(), engine::Clamp01(_avatarRotationSpeed * dt))));
}

}  // namespace game
