// The game's own wire types, carried by the room service inside raised events and properties:
// code 5 is a bot's three replicated facts, code 6 an unsigned 32-bit integer (task and spot ids).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/protocol/CustomTypes.h"
#include "net/protocol/Value.h"

namespace game {

inline constexpr std::uint8_t kBotStatsWireCode = 5;
inline constexpr std::uint8_t kUIntWireCode = 6;

// A bot's replicated facts, kept per bot id in the room property "BS".
struct BotStats {
    bool Hiden = false;
    bool Dead = false;
    std::uint8_t Score = 0;
    bool operator==(const BotStats&) const = default;

    // Three bytes: hidden (1/0), dead (1/0), score.
    static std::vector<std::uint8_t> Serialize(const BotStats& stats);
    // Any non-zero flag byte reads as true; none unless exactly three bytes.
    static std::optional<BotStats> Deserialize(std::span<const std::uint8_t> bytes);
};

// Unsigned 32-bit values: four bytes, little-endian.
struct UInt {
    static std::vector<std::uint8_t> Serialize(std::uint32_t value);
    // Reads the first four bytes; none when fewer arrived.
    static std::optional<std::uint32_t> Deserialize(std::span<const std::uint8_t> bytes);
};

// Registers codes 5 and 6 with a room client's registry.
void RegisterGameWireTypes(net::CustomTypeRegistry& registry);

// Builds wire values of the two types (their bytes filled, ready to send or store).
net::Value MakeBotStatsValue(const BotStats& stats);
net::Value MakeUIntValue(std::uint32_t value);
// Reads them back from a received value, decoded or still raw; none for anything else.
std::optional<BotStats> ReadBotStats(const net::Value& value);
std::optional<std::uint32_t> ReadUInt(const net::Value& value);

}  // namespace game
