// The player's nickname: the check the settings field and every machine's display share, the
// default drawn once from the shipped word list, and a stored name that no longer passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Preferences.h"
#include "engine/core/World.h"
#include "game/network/PlayerNickname.h"

namespace game {
namespace {

TEST(PlayerNickname, TheCheckOfWhatThePlayerTypes) {
    struct Case {
        std::string typed;
        std::string problem;  // empty: taken
    };
    const Case cases[] = {
        {"BraveOtter", ""},
        {"  Ann  Lee ", ""},       // blanks at the ends and doubled ones do not count
        {"\u00C9lodie", ""},       // letters beyond ASCII
        {"Sixteen chars ok", ""},  // 16 characters, the limit
        {"\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9",
         ""},  // 16 characters, 32 bytes
        {"", "Type a nickname"},
        {" \u00A0\u3000 ", "Type a nickname"},
        {"Seventeen chars!!", "A nickname has at most 16 characters"},
        {"ann\nbob", "A nickname cannot hold control or direction characters"},
        {"bob\u202Egnp", "A nickname cannot hold control or direction characters"},
        {"Bot 101", "Bot names are kept for the bots"},
        {"bot 7", "Bot names are kept for the bots"},
        {"Bot 7a", ""},
        {"Botany", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NicknameProblem(c.typed), c.problem) << "\"" << c.typed << "\"";
}

TEST(PlayerNickname, OtherMachinesShowWhatTheRoomSentWithinTheSameRules) {
    // What a server that lets more through (an older one) could send, as every machine shows it.
    struct Case {
        std::string room;
        std::string shown;
    };
    const Case cases[] = {
        {"ann", "ann"},
        {"", "Player 3"},
        {"Bot 102", "Player 3"},  // never a bot's name tag over a human
        {"ann\u202E\r\n", "ann"},
        {"A very long nickname indeed", "A very long nick"},
        {"fifteen chars a bcd", "fifteen chars a"},  // a cut never ends in a blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownNickname(c.room, 3), c.shown) << "\"" << c.room << "\"";
}

class StoredNickname : public ::testing::Test {
protected:
    engine::WorldOptions Options() {
        engine::WorldOptions o;
        o.configDir = folder.path;
        o.dataDir = folder.path;
        return o;
    }
    struct Folder {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("crewfall-nickname-test-" + std::to_string(::getpid())))
                               .string();
        Folder() { std::filesystem::remove_all(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
};

TEST_F(StoredNickname, TheDefaultIsDrawnOnceFromTheShippedWordsAndKept) {
    std::string first;
    {
        engine::World world(Options());
        first = PlayerNickname(world);
        EXPECT_TRUE(NicknameProblem(first).empty()) << first;
        const NicknameWords words = LoadNicknameWords(world);
        ASSERT_FALSE(words.adjectives.empty());
        ASSERT_FALSE(words.nouns.empty());
        bool fromTheList = false;
        for (const std::string& a : words.adjectives)
            for (const std::string& n : words.nouns)
                fromTheList = fromTheList || first == a + n;
        EXPECT_TRUE(fromTheList) << first;
        EXPECT_EQ(PlayerNickname(world), first) << "drawn once";
    }
    // The next start reads it back from the preferences file.
    engine::World again(Options());
    EXPECT_EQ(PlayerNickname(again), first);
    EXPECT_EQ(SetPlayerNickname(again, "  Zed  "), "");
    EXPECT_EQ(PlayerNickname(again), "Zed");
    EXPECT_EQ(SetPlayerNickname(again, "Bot 1"), "Bot names are kept for the bots");
    EXPECT_EQ(PlayerNickname(again), "Zed") << "a refused edit stores nothing";
}

TEST_F(StoredNickname, AStoredNameThatFailsTheCheckIsReplacedWithAWarning) {
    engine::World world(Options());
    std::vector<std::string> warnings;
    world.Logger().OnLine.Add([&](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::Warning) warnings.push_back(line);
    });
    world.Prefs().SetString(kNicknamePath, "Bot 3");
    const std::string name = PlayerNickname(world);
    EXPECT_TRUE(NicknameProblem(name).empty()) << name;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("The stored nickname \"Bot 3\" is refused (Bot names are kept for the bots)"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(world.Prefs().GetString(kNicknamePath), name);
}

}  // namespace
}  // namespace game
