// The movement stream between a player's owner and the other machines, without the scene: the
// owner's per-receiver bookkeeping that queues samples and sends them at distance-dependent
// periods (raised event 9), the event payloads of 9 and 12, and the receiving copy's replay of
// the steps it was sent. The player component feeds these with positions and room time.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/network/NetworkTypes.h"
#include "game/player/MovementDelta.h"
#include "game/player/NetworkedPlayerState.h"
#include "net/protocol/Value.h"

namespace game {

// The engine's clamp: the minimum is tested first, so with min above max everything not below
// the minimum gives the maximum.
float ClampRule(float value, float min, float max);

// The periods the owner uses for one receiver (seconds per send, seconds per queued sample).
struct SyncRates {
    float _sendRateByDistance = 0.1f;
    float _minSendRate = 2.f;
    float _maxSendRate = 0.1f;
    float _syncQueueRateByDistance = 0.1f;
    float _minQueueRate = 0.5f;
    float _maxQueueRate = 0.05f;

    float SendPeriod(float weightedDistance) const {
        return ClampRule(_sendRateByDistance * weightedDistance, _minSendRate, _maxSendRate);
    }
    float QueuePeriod(float weightedDistance) const {
        return ClampRule(weightedDistance * _syncQueueRateByDistance, _minQueueRate, _maxQueueRate);
    }
};

// The room's movement ticks: every machine of a room sends its movement on the same moments of
// the room's clock, so a room's messages reach the room service together and leave it packed
// (one datagram per receiver instead of one per sender). The ticks are `period` apart, shifted by
// a phase drawn from the room's name, so the rooms of one server do not all send at once; a
// receiver whose distance asks for a longer send period gets every n-th tick.
struct RoomTicks {
    double period = 0.0;  // seconds; 0: no shared ticks, each receiver keeps its own send timer
    double phase = 0.0;   // seconds, within [0, period)

    // The ticks of the room called `roomName`: `ticksPerSecond` (the main settings') times the
    // network manager's send-rate multiplier; none for a rate that is not positive.
    static RoomTicks For(std::string_view roomName, double ticksPerSecond, float sendRateMultiplier);
    // Which tick `time` lies in (the last one at or before it).
    std::int64_t Index(double time) const;
};

// What the owner keeps for one receiving player.
struct TargetSyncData {
    bool New = true;
    float Timer = 1.f;
    float QueueRate = 0.f;
    std::vector<MovementDelta> DeltasQueue;
    std::vector<NetworkedPlayerState> StatesQueue;
    // The last sample queued for this receiver: a change is judged against it, so a stop that
    // falls between two queue slots is still queued.
    NetworkedPlayerState LastQueued;
    // With room ticks: the group of ticks of the last send (Timer is not used then).
    static constexpr std::int64_t NO_SLOT = INT64_MIN;
    std::int64_t Slot = NO_SLOT;
};

// One entry of the room's player list as the sender sees it.
struct SyncReceiver {
    std::int32_t number = 0;
    // False for the local machine's own player and for a number with no player in the scene.
    bool present = false;
    // Distance to the receiver's player, already quartered for the host.
    float distance = 0.f;
};

// The content of raised event 9.
struct MovementMessage {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(game::NetworkEvents::NetworkPlayerState);
    std::uint8_t playerId = 0;
    std::vector<MovementDelta> deltas;
    NetworkedPlayerState first;    // first state queued for the receiver
    NetworkedPlayerState current;  // the owner's state at sending
    double sendTime = 0.0;
    // Not on the wire: the owner stood still when sending, so no later message may follow for
    // a long time and this one travels reliably (a lost one would leave the copy off for good).
    bool atRest = false;

    net::Value ToPayload() const;
    // None for anything but an object array of 5 with well-formed parts.
    static std::optional<MovementMessage> FromPayload(const net::Value& payload);
    // Every position a copy's replay walks through: the first state, after each step, and the
    // owner's state at sending.
    std::vector<engine::Vector3> Path() const;
};

// The content of raised event 12.
struct PositionBroadcast {
    static constexpr std::uint8_t kCode = static_cast<std::uint8_t>(game::NetworkEvents::BroadcastPlayerPosition);
    std::uint8_t playerId = 0;
    engine::Vector3 position{0.f};
    float yaw = 0.f;
    double sendTime = 0.0;

    net::Value ToPayload() const;
    static std::optional<PositionBroadcast> FromPayload(const net::Value& payload);
};

// The first element of a payload of event 9 or 12, when it is a player id.
std::optional<std::uint8_t> MovementEventPlayerId(const net::Value& payload);

// The owner's side: every physics step it samples, queues and sends.
class MovementSender {
public:
    // Horizontal speed below which the owner counts as standing, metres per second.
    static constexpr float REST_SPEED = 0.01f;

    using SendFn = std::function<void(std::int32_t receiver, const MovementMessage& message)>;

    // One write step. `receivers` is the room's player list in order; the bookkeeping is rebuilt
    // when its length changes. Returns true when anything was sent (the caller flushes).
    // With `ticks`, the sends fall on the room's ticks (the first step at or after each) instead
    // of each receiver's own timer; the receiver's send period picks how many ticks apart.
    bool Step(const NetworkedPlayerState& sample, std::span<const SyncReceiver> receivers,
              const SyncRates& rates, float stepTime, float sendRateMultiplier, double networkTime,
              std::uint8_t playerId, const SendFn& send, const RoomTicks& ticks = {});

    // A teleport: the state jumps, nothing queued before it is sent.
    void Broadcast(const NetworkedPlayerState& state);

    const NetworkedPlayerState& State() const { return _state; }
    const NetworkedPlayerState& PrevState() const { return _prevState; }
    const std::vector<TargetSyncData>& Targets() const { return _syncTargets; }

private:
    std::vector<TargetSyncData> _syncTargets;
    NetworkedPlayerState _state;
    NetworkedPlayerState _prevState;
};

// A receiving copy's replay: the root is interpolated from PrevState() to State(), which walk the
// first queued state, each step and finally the owner's state at sending.
class MovementReplay {
public:
    // Where the copy starts before any message (its spawn pose), so it never jumps to the origin.
    void Reset(const NetworkedPlayerState& state);
    // Raised event 9 arrived at room time `now`. A message sent before the one already played
    // (a late resend, a reordered packet) is ignored: false.
    bool Receive(const MovementMessage& message, double now);
    // Raised event 12, sent at `sendTime`: the root is put there at once, and stream messages
    // sent before it no longer play.
    void Teleport(const engine::Vector3& position, float yaw, double now, double sendTime = -1.0);
    // Moves on to the next step.
    void Advance();
    // The interpolation factor at room time `now` before clamping (also kept as NetworkLerpTime()).
    float LerpTime(double now);

    const NetworkedPlayerState& State() const { return _state; }
    const NetworkedPlayerState& PrevState() const { return _prevState; }
    int QueueIndex() const { return _syncQueueIndex; }
    std::size_t QueueSize() const { return _syncStatesQueue.size(); }
    double Lag() const { return _lag; }
    float NetworkLerpTime() const { return _networkLerpTime; }

private:
    NetworkedPlayerState _state;
    NetworkedPlayerState _prevState;
    NetworkedPlayerState _initialNetworkState;
    NetworkedPlayerState _finalNetworkState;
    std::vector<MovementDelta> _syncStatesQueue;
    int _syncQueueIndex = 0;
    double _lag = 0.0;
    float _networkLerpTime = 0.f;
    double lastSendTime_ = -1.0;
};

}  // namespace game
