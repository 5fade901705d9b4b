/*
 * Carries a player's movement from its owner to the other machines. MovementSender::Step samples
 * the state, queues changed samples per receiver and, when a send is due, packs the queue into a
 * MovementMessage of byte-sized steps. The payload functions turn messages into network values and
 * refuse malformed ones. On the other side MovementReplay::Receive loads a message and Advance
 * walks it step by step, while LerpTime gives the factor between the two current states. Broadcast
 * and Teleport are the matching jump, which drops whatever was queued on either side.
 */
#include "game/player/MovementSync.h"

#include <algorithm>
#include <cmath>

namespace game {

// The order of the tests matters because the default rates have min above max: for sends (2 and
// 0.1), distance 5 gives 0.5, which is below 2 and returns 2, while distance 25 gives 2.5 and
// returns 0.1.
float ClampRule(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

// ---- payloads ----

net::Value MovementMessage::ToPayload() const {
    // Order and element types must match what FromPayload reads back; atRest is left out and stays
    // false on the receiving side.
    return net::Value(net::ObjectArray{
        net::Value(playerId),
        net::Value(MovementDelta::SerializeList(deltas)),
        net::Value(first.Serialize()),
        net::Value(current.Serialize()),
        net::Value(sendTime),
    });
}

std::optional<MovementMessage> MovementMessage::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->size() != 5) return std::nullopt;
    const std::uint8_t* id = (*a)[0].TryGet<std::uint8_t>();
    const net::ByteArray* list = (*a)[1].TryGet<net::ByteArray>();
    const net::ByteArray* first = (*a)[2].TryGet<net::ByteArray>();
    const net::ByteArray* current = (*a)[3].TryGet<net::ByteArray>();
    const double* time = (*a)[4].TryGet<double>();
    // Replay compares later send times with this one: an infinite time would make each later
    // finite message look too old.
    if (!id || !list || !first || !current || !time || !std::isfinite(*time)) return std::nullopt;
    auto deltas = MovementDelta::DeserializeList(*list);
    auto firstState = NetworkedPlayerState::Deserialize(*first);
    auto currentState = NetworkedPlayerState::Deserialize(*current);
    if (!deltas || !firstState || !currentState) return std::nullopt;
    return MovementMessage{*id, std::move(*deltas), *firstState, *currentState, *time};
}

// Adds the steps up from the first state, so byte rounding accumulates along the way until the
// exact current position ends the path. n steps give n + 2 points.
std::vector<engine::Vector3> MovementMessage::Path() const {
    std::vector<engine::Vector3> path;
    path.reserve(deltas.size() + 2);
    path.push_back(first.Position);
    for (const MovementDelta& delta : deltas)
        path.push_back(path.back() + delta.PositionStep());
    path.push_back(current.Position);
    return path;
}

net::Value PositionBroadcast::ToPayload() const {
    return net::Value(net::ObjectArray{
        net::Value(playerId),
        net::Value(net::Vector3{position.x, position.y, position.z}),
        net::Value(yaw),
        net::Value(sendTime),
    });
}

std::optional<PositionBroadcast> PositionBroadcast::FromPayload(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->size() != 4) return std::nullopt;
    const std::uint8_t* id = (*a)[0].TryGet<std::uint8_t>();
    const net::Vector3* p = (*a)[1].TryGet<net::Vector3>();
    const float* yaw = (*a)[2].TryGet<float>();
    const double* time = (*a)[3].TryGet<double>();
    if (!id || !p || !yaw || !time) return std::nullopt;
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z) || !std::isfinite(*yaw))
        return std::nullopt;
    return PositionBroadcast{*id, {p->x, p->y, p->z}, *yaw, *time};
}

// Looks at the first element only, so an id here does not mean that the full payload will parse.
std::optional<std::uint8_t> MovementEventPlayerId(const net::Value& payload) {
    const net::ObjectArray* a = payload.TryGet<net::ObjectArray>();
    if (!a || a->empty()) return std::nullopt;
    const std::uint8_t* id = (*a)[0].TryGet<std::uint8_t>();
    if (!id) return std::nullopt;
    return *id;
}

// ---- room ticks ----

RoomTicks RoomTicks::For(std::string_view roomName, double ticksPerSecond, float sendRateMultiplier) {
    RoomTicks ticks;
    const double rate = ticksPerSecond * sendRateMultiplier;
    // Written as a negation so that NaN is caught too; the period stays 0 and Step falls back to
    // per-receiver timers.
    if (!(rate > 0.0) || !std::isfinite(rate)) return ticks;
    // FNV-1a of the name: the same phase on every machine of the room, different for most rooms.
    std::uint64_t hash = 14695981039346656037ull;
    // The cast gives bytes above 127 the same hash whether the platform's char is signed or not,
    // which the shared phase depends on.
    for (char c : roomName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    ticks.period = 1.0 / rate;
    // The shift leaves 53 bits, which a double holds exactly; dividing by 2^53 gives a fraction in
    // [0, 1), so the phase stays below one period.
    ticks.phase = static_cast<double>(hash >> 11) / 9007199254740992.0 * ticks.period;
    return ticks;
}

std::int64_t RoomTicks::Index(double time) const {
    return static_cast<std::int64_t>(std::floor((time - phase) / period));
}

namespace {
// Rounds down where plain division rounds towards zero: -1 over 3 gives -1, not 0, so the tick
// groups around zero keep the same length.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// With room ticks: whether this step sends to the receiver, whose period asks for a send every
// `period` seconds. The first step that sees a receiver only notes where it is.
bool TickDue(TargetSyncData& target, const RoomTicks& ticks, double period, double networkTime) {
    // A send period of 0.5 s on 0.1 s ticks gives groups of 5: ticks 10 to 14 are slot 2 and tick
    // 15 opens slot 3. Periods shorter than a tick still use one tick. A new distance can change
    // the group size and so renumber the slots, which may make a send due at once.
    const std::int64_t every = std::max<std::int64_t>(1, std::llround(period / ticks.period));
    const std::int64_t slot = FloorDiv(ticks.Index(networkTime), every);
    if (target.Slot == TargetSyncData::NO_SLOT) {
        target.Slot = slot;
        return false;
    }
    if (slot == target.Slot) return false;
    target.Slot = slot;  // a clock that stepped back starts its groups again from there
    return true;
}
}  // namespace

// ---- sender ----

bool MovementSender::Step(const NetworkedPlayerState& sample, std::span<const SyncReceiver> receivers,
                          const SyncRates& rates, float stepTime, float sendRateMultiplier,
                          double networkTime, std::uint8_t playerId, const SendFn& send,
                          const RoomTicks& ticks) {
    // Bookkeeping is matched to receivers by index, so after a length change an entry could belong
    // to another player. Starting over drops the queued samples and makes every target New again.
    if (_syncTargets.size() != receivers.size()) {
        _syncTargets.clear();
        _syncTargets.resize(receivers.size());
    }
    _prevState = _state;
    _state = sample;

    bool sent = false;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        const SyncReceiver& receiver = receivers[i];
        if (!receiver.present) continue;
        TargetSyncData& target = _syncTargets[i];
        const float d = receiver.distance;

        const float sendPeriod = rates.SendPeriod(d);
        bool due;
        if (ticks.period > 0.0) {
            // The multiplier test also guards the division. Ticks made with the same multiplier
            // shrink alike, so the group size does not depend on it.
            due = sendRateMultiplier > 0.f && TickDue(target, ticks, sendPeriod / sendRateMultiplier, networkTime);
        } else {
            // Timer counts the fraction of a period left, so a changed distance takes effect at
            // once. With 0.02 s steps and a 0.1 s period it loses 0.2 per step; adding 1 instead
            // of setting 1 carries the overshoot into the next period.
            target.Timer -= stepTime * (1.f / sendPeriod) * sendRateMultiplier;
            due = target.Timer <= 0.f;
            if (due) target.Timer += 1.f;
        }
        if (due) {
            sent = true;
            if (target.StatesQueue.empty()) continue;  // nothing moved: no message, no queueing
            target.DeltasQueue.clear();
            // States A, B, C give the steps A to A, A to B and B to C: the first one moves nothing
            // and only repeats A's yaw.
            for (std::size_t j = 0; j < target.StatesQueue.size(); ++j) {
                const NetworkedPlayerState& previous = target.StatesQueue[j == 0 ? 0 : j - 1];
                target.DeltasQueue.emplace_back(previous, target.StatesQueue[j]);
            }
            MovementMessage message{playerId, target.DeltasQueue, target.StatesQueue.front(), _state,
                                    networkTime};
            const engine::Vector2 flat{_state.Velocity.x, _state.Velocity.z};
            message.atRest = glm::length(flat) < REST_SPEED;
            if (send) send(receiver.number, message);
            target.DeltasQueue.clear();
            target.StatesQueue.clear();
        }

        // Queueing comes after sending, so a sample taken in this step opens the next message
        // instead of joining the one just sent. QueueRate starts at 0, which queues a new
        // receiver's first sample at once.
        const float queuePeriod = rates.QueuePeriod(d);
        target.QueueRate -= stepTime / queuePeriod;
        if (target.QueueRate <= 0.f) {
            target.QueueRate += 1.f;
            // LastQueued holds no real sample while New is set, so the first one is queued without
            // a comparison.
            if (target.New || _state.DeltaChange(target.LastQueued)) {
                target.New = false;
                target.LastQueued = _state;
                target.StatesQueue.push_back(_state);
            }
        }
    }
    return sent;
}

// Samples from before the jump would pull the copies back along the old path. LastQueued is kept,
// so the next Step still sees the new place as a change.
void MovementSender::Broadcast(const NetworkedPlayerState& state) {
    _state = state;
    _prevState = state;
    for (TargetSyncData& target : _syncTargets)
        target.StatesQueue.clear();
}

// ---- receiver ----

void MovementReplay::Reset(const NetworkedPlayerState& state) {
    // With an empty queue and index 0, Advance returns at once and the copy stays at this pose.
    _state = _prevState = _initialNetworkState = _finalNetworkState = state;
    _syncStatesQueue.clear();
    _syncQueueIndex = 0;
}

bool MovementReplay::Receive(const MovementMessage& message, double now) {
    if (message.sendTime < lastSendTime_) return false;
    lastSendTime_ = message.sendTime;
    _initialNetworkState = message.first;
    _initialNetworkState.TimeStamp = message.sendTime;
    _finalNetworkState = message.current;
    // The zero stamp makes LerpTime return now + _lag for the last state, so a clamped factor
    // lands fully on it once that sum reaches 1.
    _finalNetworkState.TimeStamp = 0.0;
    _lag = now - message.sendTime;
    _syncStatesQueue = message.deltas;
    // Advance increments first, so -1 makes it play step 0 from the message's first state.
    _syncQueueIndex = -1;
    Advance();
    return true;
}

// With two steps, index 0 goes from the first state over step 0, index 1 adds step 1, and index 2
// ends on the owner's state at sending. Further calls return early and leave both states as they
// are.
void MovementReplay::Advance() {
    const int count = static_cast<int>(_syncStatesQueue.size());
    if (_syncQueueIndex >= count) return;
    ++_syncQueueIndex;
    _prevState = _syncQueueIndex == 0 ? _initialNetworkState : _state;
    if (_syncQueueIndex < count) {
        const MovementDelta& delta = _syncStatesQueue[static_cast<std::size_t>(_syncQueueIndex)];
        // Copying keeps the fields a step does not carry, such as the velocity; position and time
        // add up, while the yaw is absolute.
        NetworkedPlayerState next = _prevState;
        next.Position += delta.PositionStep();
        next.TimeStamp += delta.TimeStep();
        next.Rotation = delta.Yaw();
        _state = next;
    } else {
        _state = _finalNetworkState;
    }
}

void MovementReplay::Teleport(const engine::Vector3& position, float yaw, double now, double sendTime) {
    // Taking the later time keeps an old jump from reopening the stream to older messages; the
    // default of -1 changes nothing.
    lastSendTime_ = std::max(lastSendTime_, sendTime);
    _syncStatesQueue.clear();
    // Equal states leave nothing to interpolate, so the copy does not glide to the new place.
    _state = _prevState = NetworkedPlayerState(position, yaw, now);
}

float MovementReplay::LerpTime(double now) {
    // The difference is taken in double and narrowed last, because a large room time would lose
    // its fractions in a float.
    _networkLerpTime = static_cast<float>(now + _lag - _state.TimeStamp);
    return _networkLerpTime;
}

}  // namespace game
