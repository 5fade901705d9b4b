/*
 * Converts movement samples to and from their wire bytes and decides whether two samples differ
 * enough to count as a change. Each vector is rounded to centimetres and packed into one 64-bit
 * code, which the byte helpers write and read lowest byte first. Yaw travels as raw float bits, so
 * it returns exactly, while vectors lose anything finer than a centimetre. Writing and reading
 * share the same scale, bias and offsets, so both directions must change together.
 */
#include "game/player/NetworkedPlayerState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace game {

namespace {
constexpr float kScale = 100.f;
// Shifts signed centimetres into an unsigned 16-bit field: -327.68 m becomes 0, 0 becomes 32768
// and 327.67 m becomes 65535.
constexpr std::int32_t kBias = 32768;

// Centimetres, rounded to nearest with halves to even (the default floating rounding mode).
std::int32_t Centimetres(float metres) {
    return static_cast<std::int32_t>(std::nearbyint(metres * kScale));
}

std::int32_t Field16(float metres) {
    return std::clamp(Centimetres(metres) + kBias, 0, 0xFFFF);
}

// Computed in double and clamped before the cast, because converting an out-of-range value to an
// integer is undefined.
std::int32_t Field32(float metres) {
    // Anything beyond what an int holds is pinned (no level comes close).
    const double cm = std::nearbyint(static_cast<double>(metres) * kScale) + kBias;
    return static_cast<std::int32_t>(std::clamp(cm, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

void PutLE(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The caller must ensure that at + bytes stays within the span; nothing is checked here.
std::uint64_t GetLE(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(in[at + i]) << (8 * i);
    return v;
}
}  // namespace

std::uint64_t EncodeVector(const engine::Vector3& v) {
    const std::int64_t a = Field16(v.x);
    const std::int64_t b = Field16(v.y);
    // Going through an unsigned 32-bit value stops a negative field from extending its sign into
    // the upper bits before the shift.
    const std::uint64_t c = static_cast<std::uint32_t>(Field32(v.z));
    return static_cast<std::uint64_t>(a) + (static_cast<std::uint64_t>(b) << 16) + (c << 32);
}

engine::Vector3 DecodeVector(std::uint64_t code) {
    const float x = static_cast<float>(static_cast<std::int32_t>(code & 0xFFFF) - kBias) / kScale;
    const float y = static_cast<float>(static_cast<std::int32_t>((code >> 16) & 0xFFFF) - kBias) / kScale;
    const std::int32_t upper = static_cast<std::int32_t>(static_cast<std::uint32_t>(code >> 32));
    // The bias is removed in 64 bits, since subtracting it from the lowest 32-bit value would
    // overflow.
    const float z = static_cast<float>(static_cast<std::int64_t>(upper) - kBias) / kScale;
    return {x, y, z};
}

bool Approximately(float a, float b) {
    const float larger = std::max(std::fabs(a), std::fabs(b));
    // The comparison is strict, so the tiny floor is what makes two zeros equal. Near 100 the
    // tolerance is about 0.0001.
    return std::fabs(b - a) < std::max(1e-6f * larger, std::numeric_limits<float>::denorm_min() * 8.f);
}

bool NetworkedPlayerState::DeltaChange(const NetworkedPlayerState& previous) const {
    const NetworkedPlayerState& p = previous;
    return !(Approximately(Position.x, p.Position.x) && Approximately(Position.y, p.Position.y) &&
             Approximately(Position.z, p.Position.z) && Approximately(Velocity.x, p.Velocity.x) &&
             Approximately(Velocity.z, p.Velocity.z) && Approximately(Rotation, p.Rotation));
}

void NetworkedPlayerState::SerializeInto(std::vector<std::uint8_t>& out) const {
    PutLE(out, EncodeVector(Position), 8);
    PutLE(out, EncodeVector(Velocity), 8);
    std::uint32_t yawBits = 0;
    std::memcpy(&yawBits, &Rotation, sizeof yawBits);
    PutLE(out, yawBits, 4);
}

std::vector<std::uint8_t> NetworkedPlayerState::Serialize() const {
    std::vector<std::uint8_t> out;
    out.reserve(WIRE_SIZE);
    SerializeInto(out);
    return out;
}

std::optional<NetworkedPlayerState> NetworkedPlayerState::Deserialize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != WIRE_SIZE) return std::nullopt;
    NetworkedPlayerState s;
    s.Position = DecodeVector(GetLE(bytes, 0, 8));
    s.Velocity = DecodeVector(GetLE(bytes, 8, 8));
    const auto yawBits = static_cast<std::uint32_t>(GetLE(bytes, 16, 4));
    std::memcpy(&s.Rotation, &yawBits, sizeof yawBits);
    // Raw float bits can hold NaN or infinity, which the integer vector codes cannot, so only the
    // yaw needs this test.
    if (!std::isfinite(s.Rotation)) return std::nullopt;
    return s;
}

}  // namespace game
