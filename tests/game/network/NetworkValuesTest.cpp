// The game's wire types, the typed room properties and the player facts, on one machine.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/network/CustomRoomSettings.h"
#include "game/network/PlayerStats.h"
#include "game/network/RoomSettings.h"
#include "game/network/WireTypes.h"
#include "net/client/ClientTypes.h"

namespace game {
namespace {

TEST(WireTypes, BotStatsAndUIntKeepTheirByteLayout) {
    // One byte for each field, in order. The length must be exactly three, so both two and four
    // bytes are refused below.
    EXPECT_EQ(BotStats::Serialize({true, false, 200}), (std::vector<std::uint8_t>{1, 0, 200}));
    auto read = BotStats::Deserialize(std::vector<std::uint8_t>{7, 1, 3});  // any non-zero flag is true
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (BotStats{true, true, 3}));
    EXPECT_FALSE(BotStats::Deserialize(std::vector<std::uint8_t>{1, 0}));
    EXPECT_FALSE(BotStats::Deserialize(std::vector<std::uint8_t>{1, 0, 0, 0}));

    // The lowest byte goes first: 0x04030201 is written as 1, 2, 3, 4. Reading takes the first
    // four bytes and, unlike BotStats, ignores what follows, such as the 9 below.
    EXPECT_EQ(UInt::Serialize(0x04030201u), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(UInt::Deserialize(std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 9}), 0xffffffffu);
    EXPECT_FALSE(UInt::Deserialize(std::vector<std::uint8_t>{1, 2, 3}));

    // Registered with a room client's registry, raw received bytes decode into the types.
    net::CustomTypeRegistry registry;
    RegisterGameWireTypes(registry);
    // The value starts with only its code and raw bytes, as received; DecodeObject has to succeed
    // before ReadBotStats finds anything in it.
    net::CustomValue raw{kBotStatsWireCode, {0, 1, 9}, {}};
    ASSERT_TRUE(registry.DecodeObject(raw));
    EXPECT_EQ(ReadBotStats(net::Value(raw)), (BotStats{false, true, 9}));
    net::CustomValue bad{kBotStatsWireCode, {0, 1}, {}};
    EXPECT_FALSE(registry.DecodeObject(bad));
    EXPECT_FALSE(ReadBotStats(net::Value(bad)));
    EXPECT_EQ(ReadUInt(MakeUIntValue(77)), 77u);
    // A plain integer is not converted, even when the number would fit: only the game's own wire
    // type reads as a UInt.
    EXPECT_FALSE(ReadUInt(net::Value(std::int32_t{77})));
}

TEST(RoomProperties, AHolderKeepsItsOwnTableAndCopiesEverythingButCustomSettings) {
    engine::World world;
    engine::World::Scope scope(world);
    // The last argument makes this a holder that keeps its own table, so writes take effect
    // without a room.
    RoomSettings from(world, 7, true);
    int calls = 0;
    from.TotalTasks().SetCallback([&](const std::uint8_t&) { ++calls; });
    from.TotalTasks().Set(5);
    from.CustomSettings().Set(true);
    from.ChosenImpostors().Set({2, 4});
    from.MatchStartTime().Set(12.5);
    // Only the write to TotalTasks runs its callback; the three writes to other properties after
    // it leave the count at 1.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(from.TotalTasks().Get(), 5);

    RoomSettings to(world, 3, true);
    // The target was built for 3 players and takes over the source's 7. Custom settings were
    // switched on in the source but stay off in the copy.
    RoomSettings::CopySettings(from, to);
    EXPECT_EQ(to.TotalTasks().Get(), 5);
    EXPECT_EQ(to.ChosenImpostors().Get(), (net::ByteArray{2, 4}));
    EXPECT_DOUBLE_EQ(to.MatchStartTime().Get(), 12.5);
    EXPECT_FALSE(to.CustomSettings().Get());
    EXPECT_EQ(to.MaxRealPlayers(), 7);
    EXPECT_FALSE(to.SaveSettings());  // no room to send to
}

TEST(RoomProperties, AViewOffTheHostIgnoresWritesAndReadsDefaultsUntilTheRoomHasValues) {
    engine::World world;
    engine::World::Scope scope(world);
    RoomSettings view(world, 3, false);  // no room client in this world
    // The write is dropped without an error, so the next read gives the default 1 and not 9.
    view.TotalTasks().Set(9);
    EXPECT_EQ(view.TotalTasks().Get(), 1);
    EXPECT_EQ(view.TimeLimit().Get(), 1);
    EXPECT_DOUBLE_EQ(view.MatchStartTime().Get(), 1.0);
    EXPECT_TRUE(view.BotStats().Get().Empty());
    EXPECT_EQ(view.LocalTable().Size(), 18u);
    view.PickImpostors();  // no players: nothing chosen, nothing breaks
    EXPECT_TRUE(view.ChosenImpostors().Get().empty());
}

TEST(PlayerFacts, InitialValuesReadsOfMissingFactsAndTheScoreWrap) {
    net::PropertyTable fresh = PlayerSyncStats::GeneratePlayerStats();
    ASSERT_EQ(fresh.Size(), 3u);
    // The comparison includes the value's type: the score has to be a one-byte number, not just
    // any zero.
    EXPECT_EQ(*fresh.Find(std::string("Hi")), net::Value(false));
    EXPECT_EQ(*fresh.Find(std::string("De")), net::Value(false));
    EXPECT_EQ(*fresh.Find(std::string("Sc")), net::Value(std::uint8_t{0}));

    net::RoomPlayer player;
    EXPECT_FALSE(PlayerSyncStats::GetDead(player));
    EXPECT_EQ(PlayerSyncStats::GetScore(player), 0);
    player.properties.Set(std::string("De"), net::Value(std::int32_t{1}));  // not a bool: not trusted
    EXPECT_FALSE(PlayerSyncStats::GetDead(player));
    PlayerSyncStats::SetScore(player, 254);
    // The score is a single byte and AddScore returns the new value, so from 254 it goes to 255,
    // wraps to 0, then reaches 1.
    EXPECT_EQ(PlayerSyncStats::AddScore(player), 255);
    EXPECT_EQ(PlayerSyncStats::AddScore(player), 0);
    EXPECT_EQ(PlayerSyncStats::AddScore(player), 1);
}

TEST(CustomRoomSettings, TheShippedAssetAndAMalformedOne) {
    engine::World world;
    ASSERT_TRUE(LoadCustomRoomSettings(world));
    const CustomRoomSettings* settings = CustomRoomSettings::Instance(world);
    ASSERT_NE(settings, nullptr);
    // Stops the test when there are fewer than two speeds, since SpeedAt(1) is dereferenced next;
    // an index past the list gives null.
    ASSERT_GE(settings->PlayerSpeeds().size(), 2u);
    EXPECT_GT(settings->SpeedAt(1)->PhysicalSpeed(), 0.f);
    EXPECT_FLOAT_EQ(settings->SpeedAt(1)->AiRotationMultiplier(), 1.f);
    EXPECT_EQ(settings->SpeedAt(99), nullptr);
    EXPECT_NE(settings->RoomNames().find(','), std::string::npos);

    CustomRoomSettings bad;
    // A field of the wrong type throws instead of falling back to a default, both inside an entry
    // and, below, where the list itself should be.
    EXPECT_THROW(bad.ReadJson(engine::Json{{"_playerSpeeds", {{{"_physicalSpeed", "fast"}}}}}, world),
                 std::invalid_argument);
    EXPECT_THROW(bad.ReadJson(engine::Json{{"_playerSpeeds", 3}}, world), std::invalid_argument);
}

}  // namespace
}  // namespace game
