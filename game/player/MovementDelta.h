// The 5-byte step between two queued movement samples (a centimetre position step per axis, the
// absolute yaw in 1/255 turns and a centisecond time step) and the delta list that carries a
// run of them in one message: a count byte, then five bytes per step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "game/player/NetworkedPlayerState.h"

namespace game {

// Three signed centimetre steps, each biased by 127 into a byte: -1.27 ... +1.28 m per axis.
struct ByteVector3 {
    std::uint8_t x = 127, y = 127, z = 127;
    bool operator==(const ByteVector3&) const = default;
};

struct MovementDelta {
    static constexpr float PRECISION = 100.f;
    static constexpr std::size_t WIRE_SIZE = 5;
    static constexpr std::size_t MAX_LIST = 255;

    ByteVector3 Position;
    std::uint8_t Rotation = 0;
    std::uint8_t DeltaTime = 127;

    MovementDelta() = default;
    // The step from `start` to `end`: end - start in position and time, the end's yaw.
    MovementDelta(const NetworkedPlayerState& start, const NetworkedPlayerState& end);

    engine::Vector3 PositionStep() const;
    float Yaw() const;
    float TimeStep() const;

    bool operator==(const MovementDelta&) const = default;

    // A step beyond a byte's range is pinned to the range's end, so it never reads back as a
    // step the other way.
    static std::uint8_t EncodeStep(float value);
    static float DecodeStep(std::uint8_t code);
    static std::uint8_t EncodeYaw(float degrees);
    static float DecodeYaw(std::uint8_t code);

    // Count byte then the steps; more than 255 steps keeps the first 255.
    static std::vector<std::uint8_t> SerializeList(std::span<const MovementDelta> deltas);
    // None when the bytes are fewer or more than the count byte says.
    static std::optional<std::vector<MovementDelta>> DeserializeList(std::span<const std::uint8_t> bytes);
};

}  // namespace game
