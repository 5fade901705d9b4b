/*
 * Packs the step between two movement samples into five bytes and back. The constructor quantises
 * the differences, and the list functions frame a run of steps behind a count byte. Encoding loses
 * precision, so decoded steps only approximate the original movement and their errors add up when
 * chained.
 */
#include "game/player/MovementDelta.h"

#include <algorithm>
#include <cmath>

namespace game {

std::uint8_t MovementDelta::EncodeStep(float value) {
    // Truncated toward zero after the bias, as the receivers expect.
    const float biased = std::trunc(value * PRECISION + 127.f);
    // For example, 0.5 becomes 50 + 127 = 177 and reads back as 0.5, while 3.0 would be 427 and is
    // pinned to 255, read back as 1.28.
    return static_cast<std::uint8_t>(std::clamp(biased, 0.f, 255.f));
}

float MovementDelta::DecodeStep(std::uint8_t code) {
    return (static_cast<float>(code) - 127.f) / PRECISION;
}

std::uint8_t MovementDelta::EncodeYaw(float degrees) {
    const float scaled = std::trunc(std::fabs(degrees) / 360.f * 255.f);
    // Converting an infinity or NaN to an integer is undefined, so it must be caught before the
    // cast.
    if (!std::isfinite(scaled)) return 0;
    // Whole turns wrap like the low byte would.
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(scaled) & 0xFF);
}

float MovementDelta::DecodeYaw(std::uint8_t code) {
    return static_cast<float>(code) / 255.f * 360.f;
}

MovementDelta::MovementDelta(const NetworkedPlayerState& start, const NetworkedPlayerState& end) {
    const engine::Vector3 step = end.Position - start.Position;
    Position = {EncodeStep(step.x), EncodeStep(step.y), EncodeStep(step.z)};
    Rotation = EncodeYaw(end.Rotation);
    // Time shares the position scale: 0.25 s is stored as 152, and gaps above 1.28 s are pinned.
    DeltaTime = EncodeStep(static_cast<float>(end.TimeStamp - start.TimeStamp));
}

engine::Vector3 MovementDelta::PositionStep() const {
    return {DecodeStep(Position.x), DecodeStep(Position.y), DecodeStep(Position.z)};
}

float MovementDelta::Yaw() const {
    return DecodeYaw(Rotation);
}

float MovementDelta::TimeStep() const {
    return DecodeStep(DeltaTime);
}

std::vector<std::uint8_t> MovementDelta::SerializeList(std::span<const MovementDelta> deltas) {
    const std::size_t count = std::min(deltas.size(), MAX_LIST);
    std::vector<std::uint8_t> out;
    out.reserve(1 + count * WIRE_SIZE);
    out.push_back(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const MovementDelta& d = deltas[i];
        out.insert(out.end(), {d.Position.x, d.Position.y, d.Position.z, d.Rotation, d.DeltaTime});
    }
    return out;
}

std::optional<std::vector<MovementDelta>> MovementDelta::DeserializeList(
    std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    const std::size_t count = bytes[0];
    // An exact length match keeps the reads below in bounds: a count of 2 needs 11 bytes.
    if (bytes.size() != 1 + count * WIRE_SIZE) return std::nullopt;
    std::vector<MovementDelta> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* b = bytes.data() + 1 + i * WIRE_SIZE;
        out[i].Position = {b[0], b[1], b[2]};
        out[i].Rotation = b[3];
        out[i].DeltaTime = b[4];
    }
    return out;
}

}  // namespace game
