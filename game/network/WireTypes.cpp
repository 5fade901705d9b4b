/*
 * Converts the game's two custom wire types to and from bytes. A value is built with both its
 * bytes and its decoded object filled in, so it can be sent, or read back locally without
 * decoding. The readers try the decoded object first and fall back to the raw bytes, which the
 * same Deserialize functions turn back into a value.
 */
#include "game/network/WireTypes.h"

namespace game {

std::vector<std::uint8_t> BotStats::Serialize(const BotStats& stats) {
    return {static_cast<std::uint8_t>(stats.Hiden ? 1 : 0), static_cast<std::uint8_t>(stats.Dead ? 1 : 0),
            stats.Score};
}

std::optional<BotStats> BotStats::Deserialize(std::span<const std::uint8_t> bytes) {
    // A wrong length gives no result instead of partly filled stats.
    if (bytes.size() != 3) return std::nullopt;
    return BotStats{bytes[0] != 0, bytes[1] != 0, bytes[2]};
}

std::vector<std::uint8_t> UInt::Serialize(std::uint32_t value) {
    // Lowest byte first: 300 (0x12C) becomes 44, 1, 0, 0.
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::optional<std::uint32_t> UInt::Deserialize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would shift into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void RegisterGameWireTypes(net::CustomTypeRegistry& registry) {
    registry.RegisterType<BotStats>(
        kBotStatsWireCode, [](const BotStats& s) { return BotStats::Serialize(s); },
        [](std::span<const std::uint8_t> b) { return BotStats::Deserialize(b); });
    registry.RegisterType<std::uint32_t>(
        kUIntWireCode, [](const std::uint32_t& v) { return UInt::Serialize(v); },
        [](std::span<const std::uint8_t> b) { return UInt::Deserialize(b); });
}

net::Value MakeBotStatsValue(const BotStats& stats) {
    net::CustomValue v;
    v.code = kBotStatsWireCode;
    v.bytes = BotStats::Serialize(stats);
    v.object = stats;
    return net::Value(std::move(v));
}

net::Value MakeUIntValue(std::uint32_t value) {
    net::CustomValue v;
    v.code = kUIntWireCode;
    v.bytes = UInt::Serialize(value);
    v.object = value;
    return net::Value(std::move(v));
}

std::optional<BotStats> ReadBotStats(const net::Value& value) {
    if (const BotStats* s = value.CustomAs<BotStats>()) return *s;
    // Not decoded yet, so the code must match before the bytes are read: another type's three
    // bytes would otherwise pass as stats.
    const net::CustomValue* c = value.TryGet<net::CustomValue>();
    if (!c || c->code != kBotStatsWireCode) return std::nullopt;
    return BotStats::Deserialize(c->bytes);
}

std::optional<std::uint32_t> ReadUInt(const net::Value& value) {
    if (const std::uint32_t* v = value.CustomAs<std::uint32_t>()) return *v;
    const net::CustomValue* c = value.TryGet<net::CustomValue>();
    if (!c || c->code != kUIntWireCode) return std::nullopt;
    return UInt::Deserialize(c->bytes);
}

}  // namespace game
