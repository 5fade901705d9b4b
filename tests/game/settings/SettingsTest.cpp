// Settings assets: the shipped files load into the world before anything asks for them, a
// malformed file keeps the construction defaults with a clear error, and a type without a
// marker says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "game/saving/SaveableAssets.h"
#include "game/settings/LevelsSettings.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SettingsAssets.h"
#include "game/settings/SettingsFields.h"
#include "game/settings/SoundSettings.h"

namespace {

// The process id in the folder name keeps test runs in parallel apart, and the removal clears what
// an earlier process with the same id may have left. An empty contentDir selects the shipped
// content.
engine::WorldOptions Options(const std::string& name, const std::string& contentDir = "") {
    auto dir = std::filesystem::temp_directory_path() /
               ("crewfall-settings-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.contentDir = contentDir.empty() ? std::string(CREWFALL_TEST_CONTENT_DIR) : contentDir;
    o.logLevel = engine::LogLevel::Off;
    return o;
}

// Collects the error lines of one world. It must be created before the load under test, and it
// must stay where it was built, because the listener keeps a pointer to it.
struct Errors {
    explicit Errors(engine::World& w) {
        // The options set the log level to Off, so the tests rely on this event still being raised
        // for each line.
        w.Logger().OnLine.Add([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Error) lines.push_back(line);
        });
    }
    std::vector<std::string> lines;
};

TEST(SettingsTest, ShippedAssetsLoadAndAreHandedOutWithoutALookup) {
    engine::World world(Options("shipped"));
    engine::World::Scope scope(world);
    Errors errors(world);
    EXPECT_EQ(game::LoadSettingsAssets(world), 4);
    EXPECT_TRUE(errors.lines.empty());
    game::LevelsSettings* levels = game::LevelsSettings::Instance(world);
    ASSERT_NE(levels, nullptr);
    // The figures and names expected from here on come from the shipped data files. Changing those
    // files means changing this test with them.
    EXPECT_EQ(levels->GetLevelReward(3), 250);
    EXPECT_EQ(levels->GetLevelPower(3), 175);
    EXPECT_EQ(levels->LoadPlayerLevel(), 1) << "a new player starts at level 1";

    game::MainSettings* main = game::MainSettings::Instance();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(game::MainSettings::Instance(), main);
    EXPECT_EQ(main->MainMenuScene(), "MainMenu");
    EXPECT_EQ(main->PlayScene(), "Station");
    EXPECT_EQ(main->LobbyScene(), "Lobby");
    EXPECT_EQ(main->ConnectionLostScene(), "ConnectionLost");
    EXPECT_EQ(main->PlayerPrefab(), "CrewmatePlayer");
    EXPECT_EQ(main->BotPlayerPrefab(), "BotPlayer");
    EXPECT_EQ(main->InvisibilityMaterial(), "Invisibility");
    EXPECT_EQ(main->ActionAfterTimeLimit(), game::MainSettings::joinGameOption::Join);
    EXPECT_EQ(main->MultiplayerMaxPlayers(), 3);
    EXPECT_EQ(main->GameVersionText(), "1");
    // Must stop the test when the count differs, because the loops below index up to 11 without
    // looking at the size.
    ASSERT_EQ(main->PlayerColors().size(), 12u);
    // Clearly distinct: no two colours closer than a visible step in any channel sum.
    for (size_t i = 0; i < 12; ++i)
        for (size_t j = i + 1; j < 12; ++j) {
            // Adds up the differences in red, green and blue. Two colours that are 0.05 apart in
            // each channel give 0.15 and fail. Starting j at i + 1 compares each pair once and no
            // colour with itself.
            engine::Color d = main->PlayerColors()[i] - main->PlayerColors()[j];
            EXPECT_GT(std::abs(d.r) + std::abs(d.g) + std::abs(d.b), 0.3f) << i << " vs " << j;
        }

    game::SoundSettings* sound = game::SoundSettings::Instance();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->OpenTask(), "OpenTask");
    EXPECT_EQ(sound->GetMusic(2), "DangerMusic");
    EXPECT_EQ(sound->GetMusic(1), "IdleMusic");
    // Only 1 and 2 have music of their own. Other modes, negative and oversized ones included,
    // must fall back to the menu music and not be used as an index.
    for (int mode : {0, 3, -1, 99})
        EXPECT_EQ(sound->GetMusic(mode), "MenuMusic") << mode;
}

TEST(SettingsTest, MalformedFileIsNamedAndKeepsConstructionDefaults) {
    auto content =
        std::filesystem::temp_directory_path() / ("crewfall-settings-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(content / "settings");
    struct Case {
        const char* text;
        const char* problem;
    };
    // The first text is cut off and the second is valid JSON of the wrong shape, so their errors
    // describe the file. The other four have one bad field each, and the error must name that
    // field.
    const Case cases[] = {
        {"{ \"_playScene\": ", "not valid JSON"},
        {"[1, 2]", "object"},
        {R"({"_playScene": 5})", "_playScene"},
        {R"({"_playerColors": ["#zz0000"]})", "_playerColors"},
        {R"({"_multiplayerMaxPlayers": 300})", "_multiplayerMaxPlayers"},
        {R"({"_actionAfterTimeLimit": 4})", "_actionAfterTimeLimit"},
    };
    // The other shipped assets stand as they are (with the saved values they name), so the
    // malformed one is the only error.
    std::filesystem::copy(std::filesystem::path(CREWFALL_TEST_CONTENT_DIR) / "saving", content / "saving",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    for (const auto& shipped :
         std::filesystem::directory_iterator(std::filesystem::path(CREWFALL_TEST_CONTENT_DIR) / "settings"))
        if (shipped.path().filename() != "MainSettings.json")
            std::filesystem::copy_file(shipped.path(), content / "settings" / shipped.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the world reads the file. Opening it also discards the previous case's text.
        std::ofstream(content / "settings" / "MainSettings.json") << c.text;
        // A new world for each case, so neither settings nor error lines carry over from the one
        // before.
        engine::World world(Options("malformed", content.string()));
        Errors errors(world);
        game::LoadSettingsAssets(world);
        ASSERT_EQ(errors.lines.size(), 1u) << ::testing::PrintToString(errors.lines);
        EXPECT_NE(errors.lines[0].find("MainSettings.json"), std::string::npos) << errors.lines[0];
        EXPECT_NE(errors.lines[0].find(c.problem), std::string::npos) << errors.lines[0];
        game::MainSettings* main = game::MainSettings::Instance(world);
        // A bad file still leaves an object to ask. The values below are set when the object is
        // constructed, so the empty scene name is a default too and not something read from the
        // file.
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->PlayScene(), "");
        EXPECT_EQ(main->InvisibilityLayer(), 4);
        EXPECT_FLOAT_EQ(main->TeammateIconSizeMultiplier(), 0.75f);
        EXPECT_EQ(main->GameplayNetworkSendRate(), 5);
    }
    std::filesystem::remove_all(content);
}

TEST(SettingsTest, MissingFileIsAnErrorNamingItAndTheDefaultsStandIn) {
    auto content = std::filesystem::temp_directory_path() /
                   ("crewfall-settings-missing-content-" + std::to_string(::getpid()));
    // Needed because the copies below do not allow overwriting: a file left behind by an earlier
    // run would make them throw.
    std::filesystem::remove_all(content);
    std::filesystem::create_directories(content / "settings");
    // Every shipped asset but the sound settings, with the saved values they name.
    std::filesystem::copy(std::filesystem::path(CREWFALL_TEST_CONTENT_DIR) / "saving", content / "saving",
                          std::filesystem::copy_options::recursive);
    // Copies file by file in order to leave one out. The saving folder has to come along whole,
    // since settings refer to saved values by name and an unknown name would add a second error.
    for (const auto& shipped :
         std::filesystem::directory_iterator(std::filesystem::path(CREWFALL_TEST_CONTENT_DIR) / "settings"))
        if (shipped.path().filename() != "SoundSettings.json" && shipped.path().extension() == ".json")
            std::filesystem::copy_file(shipped.path(), content / "settings" / shipped.path().filename());
    engine::World world(Options("missing", content.string()));
    Errors errors(world);
    game::LoadSettingsAssets(world);
    ASSERT_EQ(errors.lines.size(), 1u);
    // Compares the complete line, so the path must be built with the same separators as the loader
    // uses, and a change of wording has to be made here too.
    const std::string expected = "[Settings] " + (content / "settings" / "SoundSettings.json").string() +
                                 ": the file is missing; SoundSettings keeps its construction defaults";
    EXPECT_EQ(errors.lines[0], expected);
    game::SoundSettings* sound = game::SoundSettings::Instance(world);
    ASSERT_NE(sound, nullptr) << "callers never test for none";
    // An object that was never filled from a file answers with an empty name, even for a mode that
    // has music in the shipped data.
    EXPECT_EQ(sound->GetMusic(2), "");
    ASSERT_NE(game::MainSettings::Instance(world), nullptr);
    // One missing file does not hold back the others: these settings carry the shipped scene name,
    // not the empty default.
    EXPECT_EQ(game::MainSettings::Instance(world)->PlayScene(), "Station");
    std::filesystem::remove_all(content);
}

// A settings type someone forgot to mark.
class UnmarkedSettings : public Kelvane::Settings::EasySettingsProvider<UnmarkedSettings> {
public:
    // Reads nothing because the tests need only a type that lacks the static EasySettings
    // function.
    void ReadJson(const engine::Json&, engine::World&) override {}
};

// A settings type holding saved progress, as the level and shop settings do.
class ProgressSettings : public Kelvane::Settings::EasySettingsProvider<ProgressSettings> {
public:
    // This static function is the marker. A settings class without it has a null Attribute and
    // logs an error when its instance is requested.
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Test", "", "Progress", {"test"}};
    }
    // The JSON holds names of value assets, not the values themselves. Each name is looked up in
    // the world's library, so the members end up sharing the library's objects and progress
    // changed in one place is seen in the other.
    void ReadJson(const engine::Json& json, engine::World& world) override {
        Kelvane::Settings::ReadSaveableSetting(json, "_currentLevel", world, _currentLevel);
        Kelvane::Settings::ReadSaveableSetting(json, "_unlockedHats", world, _unlockedHats);
    }
    std::shared_ptr<Kelvane::Saving::SaveableAssetInt> _currentLevel;
    std::shared_ptr<Kelvane::Saving::SaveableAssetBoolArray> _unlockedHats;
};

TEST(SettingsTest, SettingsShareTheValueAssetsOfTheLibraryByName) {
    engine::World world(Options("progress"));
    Errors errors(world);
    auto content =
        std::filesystem::temp_directory_path() / ("crewfall-settings-progress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(content);
    const auto file = (content / "ProgressSettings.json").string();
    const game::SettingsType type = game::SettingsTypeOf<ProgressSettings>();
    // The file name is taken from the class name alone, without its namespace.
    EXPECT_EQ(type.fileName, "ProgressSettings");

    std::ofstream(file) << R"({"_currentLevel": "CurrentLevel", "_unlockedHats": "UnlockedHats"})";
    // Loads a single file directly. The test calls no library loader itself, so it relies on the
    // value assets being available by the time the names are looked up.
    ASSERT_TRUE(game::LoadSettingsFile(world, type, file));
    ProgressSettings* progress = ProgressSettings::Instance(world);
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(progress->_currentLevel, nullptr);
    // Compares pointers, not contents: a copy with an equal value would be saved and changed
    // separately from the one the save code uses.
    EXPECT_EQ(progress->_currentLevel, Kelvane::Saving::SaveableAssetLibrary::Of(world).Find("CurrentLevel"));
    EXPECT_EQ(progress->_currentLevel->Value(), 1);

    // A name of the wrong kind, or one nobody defined, is a malformed file.
    std::ofstream(file) << R"({"_currentLevel": "UnlockedHats"})";
    // The name exists, but it belongs to a bool array while the field wants an int. The error
    // names the type that was found, which tells the author of the data what the name refers to.
    EXPECT_FALSE(game::LoadSettingsFile(world, type, file));
    std::ofstream(file) << R"({"_currentLevel": "NoSuchValue"})";
    EXPECT_FALSE(game::LoadSettingsFile(world, type, file));
    // Two errors for two bad files also shows that the good load before them logged none.
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_NE(errors.lines[0].find("SaveableAssetBoolArray"), std::string::npos) << errors.lines[0];
    EXPECT_NE(errors.lines[1].find("NoSuchValue"), std::string::npos) << errors.lines[1];
    // The successful load earlier had set this member, so null means that a failed reload does not
    // keep the older values.
    EXPECT_EQ(ProgressSettings::Instance(world)->_currentLevel, nullptr);  // defaults after a bad file
    std::filesystem::remove_all(content);
}

TEST(SettingsTest, TypeWithoutMarkerLogsOnEveryRequestUntilLoaded) {
    engine::World world(Options("unmarked"));
    Errors errors(world);
    EXPECT_EQ(UnmarkedSettings::Attribute(), nullptr);
    EXPECT_EQ(UnmarkedSettings::Instance(world), nullptr);
    // The repeated call is deliberate: the error is not limited to the first request, so two calls
    // must give two lines.
    EXPECT_EQ(UnmarkedSettings::Instance(world), nullptr);
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_EQ(errors.lines[0], "[Settings] attribute missing for type: UnmarkedSettings");

    auto asset = std::make_shared<UnmarkedSettings>();
    // Registers the object with the world by hand, without any file. From then on the request is
    // answered before the marker matters, so the error count stays at 2.
    asset->RuntimeInit(world);
    EXPECT_EQ(UnmarkedSettings::Instance(world), asset.get());
    EXPECT_EQ(errors.lines.size(), 2u);

    // A marked type that was never loaded gives none, quietly.
    EXPECT_EQ(game::SoundSettings::Instance(world), nullptr);
    EXPECT_EQ(errors.lines.size(), 2u);
    // Both calls are static and work from the type alone, which is why they answer although no
    // sound settings were loaded in this world.
    EXPECT_EQ(game::SoundSettings::FileName(), "SoundSettings");
    EXPECT_EQ(game::SoundSettings::GetSettingsPath(), "Assets/Settings/");
}

// Each type is loaded from a file with its own name, so two types with the same name would read
// the same file. Inserting a name that is already in the set returns false in second, and the
// message then shows which one repeats.
TEST(SettingsTest, KnownTypesHaveDistinctFileNames) {
    std::set<std::string> names;
    for (const auto& t : game::KnownSettingsTypes())
        EXPECT_TRUE(names.insert(t.fileName).second) << t.fileName;
    EXPECT_TRUE(names.count("MainSettings"));
    EXPECT_TRUE(names.count("SoundSettings"));
}

}  // namespace
