/*
 * Checks the menu's rules as plain calls, with no world or screen behind them: names and choices
 * go in, and lists, labels or numbers come out. The room name pool is the one piece with state:
 * Reset fills it, each Apply changes what Available and Pick give next, so that test's steps must
 * stay in order. Randomness comes from a generator with a fixed seed, which keeps picks
 * repeatable.
 */
#include <gtest/gtest.h>

#include "game/ui/MenuRules.h"

namespace game::ui {
namespace {

net::RoomListEntry Room(const std::string& name, bool removed = false) {
    net::RoomListEntry r;
    r.name = name;
    r.removed = removed;
    return r;
}

// Four commas make five entries: the two at the end leave two empty names, and the space before
// Orbit survives. An empty list still yields one empty name, not none.
TEST(RoomNames, TheAssetListUpperCasedWithNothingTrimmed) {
    EXPECT_EQ(SplitRoomNames("Atlas,nova, Orbit,,"),
              (std::vector<std::string>{"ATLAS", "NOVA", " ORBIT", "", ""}));
    EXPECT_EQ(SplitRoomNames(""), (std::vector<std::string>{""}));
}

TEST(RoomNames, ListedRoomsTakeTheirNamesAndAFullListFallsBackToFourDigits) {
    std::mt19937 random(7);
    RoomNamePool pool;
    pool.Reset({"ATLAS", "NOVA"});
    // ELSEWHERE was never in the pool, so listing it changes nothing. Only NOVA is taken, and all
    // twenty picks must then give ATLAS.
    pool.Apply({Room("NOVA"), Room("ELSEWHERE")}, random);
    EXPECT_EQ(pool.Available(), (std::vector<std::string>{"ATLAS"}));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pool.Pick(random), "ATLAS");

    // The last free name goes: a number from 1000 to 9999 stands in.
    pool.Apply({Room("ATLAS")}, random);
    ASSERT_EQ(pool.Available().size(), 1u);
    int number = std::stoi(pool.Available().front());
    EXPECT_GE(number, 1000);
    EXPECT_LT(number, 10000);

    // A room that closes gives its name back.
    pool.Apply({Room("NOVA", true)}, random);
    // Looks for NOVA among the names instead of comparing the whole list, so the test leaves open
    // whether the number stays beside it.
    EXPECT_NE(std::find(pool.Available().begin(), pool.Available().end(), "NOVA"), pool.Available().end());
}

TEST(RoomNames, ATypedNameJoinsTheUpperCaseRoom) {
    EXPECT_EQ(RoomNameFromTyped("atlas"), "ATLAS");
    EXPECT_EQ(RoomNameFromTyped("Nova7"), "NOVA7");
}

TEST(Regions, PingedRegionsLowestFirstWithTheCurrentOneSelected) {
    auto region = [](std::string code, int ping, bool pinged = true) {
        net::RegionInfo r;
        r.code = std::move(code);
        r.pingMs = ping;
        r.pinged = pinged;
        return r;
    };
    RegionChoices c = BuildRegionChoices({region("us", 96), region("eu", 32), region("asia", 180)}, "us");
    ASSERT_EQ(c.regions.size(), 3u);
    EXPECT_EQ(c.regions[0].code, "eu");
    EXPECT_EQ(c.options[0], "eu <size=23><color=#ffa500ff>32</color></size>");
    // The index counts in the sorted list: eu 32, us 96, asia 180 puts us at 1. A code that is not
    // there selects 0.
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(BuildRegionChoices({region("eu", 32)}, "nowhere").selected, 0);
    // A region not pinged yet has no option.
    EXPECT_EQ(BuildRegionChoices({region("eu", 32), region("us", 0, false)}, "eu").options.size(), 1u);

    // Connected, the current region says the connection's own round trip, as the header does,
    // and takes its place by it; the others keep theirs.
    c = BuildRegionChoices({region("local", 0), region("eu", 20)}, "local", 25);
    ASSERT_EQ(c.options.size(), 2u);
    EXPECT_EQ(c.options[0], "eu <size=23><color=#ffa500ff>20</color></size>");
    EXPECT_EQ(c.options[1], "local <size=23><color=#ffa500ff>25</color></size>");
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(BuildRegionChoices({region("local", 0)}, "local", 0).options[0],
              "local <size=23><color=#ffa500ff>0</color></size>")
        << "not connected: the region's own ping";
}

// The lower limit wins over the saved level: with 0 saved, going up from 1 still gives 1.
TEST(LevelPicker, StaysBetweenOneAndTheHighestLevelReached) {
    struct Case {
        int level;
        bool next;
        int saved;
        int want;
    } cases[] = {{3, true, 3, 3}, {1, false, 3, 1}, {2, true, 3, 3}, {2, false, 3, 1}, {1, true, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SwitchLevel(c.level, c.next, c.saved), c.want) << c.level << (c.next ? " up" : " down");
}

TEST(Version, GeneralNumberFormat) {
    EXPECT_EQ(VersionText("Ver. {0}", 1.5), "Ver. 1.5");
    EXPECT_EQ(VersionText("Ver. {0}", 1.0), "Ver. 1");
}

}  // namespace
}  // namespace game::ui
