// One replicated movement sample of a player (root position, locomotion velocity, yaw and the
// room time it was taken at) and its 20-byte wire form: two packed vector codes and the yaw.
// The time stamp never travels; receivers stamp what they read themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace game {

// Packs a vector into 64 bits: x and y in centimetres within -327.68 ... 327.67 m (16 bits each),
// z in centimetres in the upper 32 bits. x and y outside that window are pinned to its edges
// rather than spilling into the neighbouring field.
std::uint64_t EncodeVector(const engine::Vector3& v);
engine::Vector3 DecodeVector(std::uint64_t code);

// The float equality used for change tests: equal within a millionth of the larger magnitude,
// or within a tiny absolute epsilon around zero.
bool Approximately(float a, float b);

struct NetworkedPlayerState {
    static constexpr std::size_t WIRE_SIZE = 20;

    engine::Vector3 Position{0.f};
    engine::Vector3 Velocity{0.f};
    float Rotation = 0.f;  // yaw, degrees
    double TimeStamp = 0.0;

    NetworkedPlayerState() = default;
    NetworkedPlayerState(const engine::Vector3& position, float yaw, double time)
        : Position(position), Rotation(yaw), TimeStamp(time) {}
    NetworkedPlayerState(const engine::Vector3& position, const engine::Vector3& velocity, float yaw,
                         double time)
        : Position(position), Velocity(velocity), Rotation(yaw), TimeStamp(time) {}

    NetworkedPlayerState operator+(const NetworkedPlayerState& o) const {
        return {Position + o.Position, Velocity + o.Velocity, Rotation + o.Rotation, TimeStamp + o.TimeStamp};
    }

    // True when position, horizontal velocity or yaw moved since `previous` (vertical velocity
    // is left out: gravity jitter on the floor is not movement).
    bool DeltaChange(const NetworkedPlayerState& previous) const;

    // Little-endian: position code, velocity code, yaw.
    std::vector<std::uint8_t> Serialize() const;
    void SerializeInto(std::vector<std::uint8_t>& out) const;
    // None unless exactly 20 bytes arrived; the time stamp reads as 0.
    static std::optional<NetworkedPlayerState> Deserialize(std::span<const std::uint8_t> bytes);
};

}  // namespace game
