// The save manager: the first run, loading, the one-second throttle on unscaled time, the quit
// save, damaged files and failing writes, two managers on one folder, and deleting the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "SaveTestSupport.h"
#include "game/saving/SaveFileFormat.h"
#include "game/saving/SaveFileRecovery.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveManagerSettings.h"
#include "game/saving/SaveNotice.h"
#include "game/saving/SaveableAssets.h"

using namespace Kelvane::Saving;
using savetest::Append;
using savetest::Entry;
using savetest::LE32;
using savetest::LE64;

namespace {

class SaveManagerTest : public ::testing::Test {
protected:
    SaveManagerTest()
        : world(savetest::TempWorldOptions(::testing::UnitTest::GetInstance()->current_test_info()->name())),
          scope(world),
          log(world),
          path(world.GetPaths().persistentDataPath + "/company.dat") {
        level = std::make_shared<SaveableAssetInt>("CurrentLevel", 1);
        money = std::make_shared<SaveableAssetInt>("PlayerMoney", 0);
        hats =
            std::make_shared<SaveableAssetBoolArray>("UnlockedHats", std::vector<bool>{true, false, false});
    }

    SaveManager* Make(bool autoLoad = true) {
        manager = savetest::MakeManager(world, {{level, money, hats}, autoLoad}, &clock);
        manager->OnSave.Add([this] { ++writes; });
        return manager;
    }
    // Steps whole frames of `dt` wall seconds.
    void Run(float seconds, float dt = 0.1f) {
        for (float t = 0.f; t < seconds - 1e-4f; t += dt)
            world.Frame(dt);
    }
    SaveTable OnDisk() {
        SaveTable t;
        EXPECT_TRUE(ParseSaveFile(savetest::ReadFile(path), t));
        return t;
    }
    std::int32_t IntOnDisk(const std::string& key) {
        SaveTable t = OnDisk();
        std::int32_t v = -999;
        const Bytes* b = t.Find(key);
        if (b) {
            EXPECT_TRUE(SaveableInt(key, 0).Deserialize(*b, v));
        }
        return v;
    }
    std::int64_t DateOnDisk() {
        SaveTable t = OnDisk();
        std::int64_t v = -999;
        if (const Bytes* b = t.Find("UD")) {
            EXPECT_TRUE(SaveableLong("UD", 0).Deserialize(*b, v));
        }
        return v;
    }

    engine::World world;
    engine::World::Scope scope;
    savetest::LogLines log;
    std::string path;
    std::int64_t clock = 638000000000000000LL;
    std::shared_ptr<SaveableAssetInt> level, money;
    std::shared_ptr<SaveableAssetBoolArray> hats;
    SaveManager* manager = nullptr;
    int writes = 0;
};

TEST_F(SaveManagerTest, FirstRunWritesEveryValueWithItsDefaultAndNoDate) {
    ASSERT_FALSE(std::filesystem::exists(path));
    Make();
    EXPECT_TRUE(log.Has("Creating Save file for the first time"));
    EXPECT_TRUE(log.Has("Loading data"));
    EXPECT_EQ(manager->AbsoluteSavePath(), path);
    Bytes expected = Entry("UD", LE64(0));
    Append(expected, Entry("CurrentLevel", LE32(1)));
    Append(expected, Entry("PlayerMoney", LE32(0)));
    Append(expected, Entry("UnlockedHats", {3, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(savetest::ReadFile(path), expected);
    EXPECT_EQ(writes, 0);  // subscribed after the start-up write
    EXPECT_EQ(manager->LoadDate(), 0);
    EXPECT_FLOAT_EQ(manager->CurrentSaveRate(), 1.f);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(SaveManagerTest, LoadsStoredValuesAndKeepsUnknownKeysInPlace) {
    Bytes file = Entry("Legacy", {0xAB, 0xCD}, false);
    Append(file, Entry("UD", LE64(1234)));
    Append(file, Entry("CurrentLevel", LE32(7), false));
    savetest::WriteFile(path, file);

    EXPECT_EQ(level->Value(), 1);  // read before the manager loads: the default
    SaveableInt* object = &level->Saveable();
    Make();
    EXPECT_EQ(level->Value(), 7);
    EXPECT_EQ(&level->Saveable(), object);
    EXPECT_EQ(manager->LoadDate(), 1234);
    EXPECT_TRUE(manager->DataExist(level->Saveable()));
    EXPECT_FALSE(manager->DataExist(SaveableInt("NeverStored", 0)));

    // The start-up write keeps the loaded date, the unknown key at its old place, and adds the
    // keys that were missing at the end.
    SaveTable t = OnDisk();
    ASSERT_EQ(t.Size(), 5u);
    EXPECT_EQ(t.Entries()[0].key, "Legacy");
    EXPECT_EQ(t.Entries()[0].blob, (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(t.Entries()[1].key, "UD");
    EXPECT_EQ(t.Entries()[2].key, "CurrentLevel");
    EXPECT_EQ(t.Entries()[3].key, "PlayerMoney");
    EXPECT_EQ(t.Entries()[4].key, "UnlockedHats");
    EXPECT_EQ(DateOnDisk(), 1234);

    Run(1.2f);
    money->Saveable().Value = 40;
    ASSERT_TRUE(manager->Save(true));
    t = OnDisk();
    EXPECT_EQ(t.Entries()[0].key, "Legacy");
    EXPECT_EQ(t.Entries()[0].blob, (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(IntOnDisk("PlayerMoney"), 40);
    EXPECT_EQ(DateOnDisk(), clock);
}

TEST_F(SaveManagerTest, BurstOfRequestsWritesOnceAtOnceAndOnceAfterTheUnscaledCooldown) {
    Make();
    Run(1.2f);                       // the start-up write's cooldown
    world.Time().SetTimeScale(0.f);  // paused: the cooldown runs on wall time anyway
    int attempts = 0;
    manager->OnSaveAttempt.Add([&] { ++attempts; });

    money->Saveable().Value = 10;
    clock = 1000;
    ASSERT_TRUE(manager->Save(false));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(DateOnDisk(), 1000);
    Run(0.3f);
    money->Saveable().Value = 20;
    clock = 2000;
    ASSERT_TRUE(manager->Save(false));
    ASSERT_TRUE(manager->Save(false));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(manager->SavePending());
    EXPECT_EQ(IntOnDisk("PlayerMoney"), 10);

    Run(0.6f);  // 0.9 s after the first write
    EXPECT_EQ(writes, 1);
    Run(0.3f);  // 1.2 s
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(manager->SavePending());
    EXPECT_EQ(IntOnDisk("PlayerMoney"), 20);
    EXPECT_EQ(DateOnDisk(), 2000);  // the deferred write is dated
    Run(3.f);
    EXPECT_EQ(writes, 2);
}

TEST_F(SaveManagerTest, DeferredUndatedRequestEndsAsADatedWrite) {
    Make();  // the start-up write leaves a cooldown running
    clock = 5555;
    ASSERT_TRUE(manager->SaveInteral(false, false));
    EXPECT_TRUE(manager->SavePending());
    Run(1.3f);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(DateOnDisk(), 5555);
}

TEST_F(SaveManagerTest, ForcedRequestDuringACooldownWritesAtOnceAndRestartsIt) {
    Make();
    Run(0.5f);
    EXPECT_GT(manager->CurrentSaveRate(), 0.f);
    money->Saveable().Value = 3;
    ASSERT_TRUE(manager->Save(true));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(IntOnDisk("PlayerMoney"), 3);
    EXPECT_FLOAT_EQ(manager->CurrentSaveRate(), 1.f);
}

TEST_F(SaveManagerTest, QuittingHalfASecondAfterAPurchasePutsItOnDisk) {
    Make();
    Run(1.2f);
    // A purchase: money, the unlocked hat and a request for each change.
    money->Saveable().Value = 90;
    ASSERT_TRUE(manager->Save(false));
    hats->Saveable().Value[2] = true;
    ASSERT_TRUE(manager->Save(false));
    EXPECT_TRUE(manager->SavePending());
    Run(0.5f);
    clock = 777;
    world.Quit();
    SaveTable t = OnDisk();
    std::vector<bool> onDisk;
    ASSERT_TRUE(SaveableBoolArray("UnlockedHats", {}).Deserialize(*t.Find("UnlockedHats"), onDisk));
    EXPECT_EQ(onDisk, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(IntOnDisk("PlayerMoney"), 90);
    EXPECT_EQ(DateOnDisk(), 777);
}

// A damaged file: the bytes as they were are kept beside the save before anything is written
// over it, and whatever can be trusted is loaded, so the quit's write keeps the progress.
TEST_F(SaveManagerTest, DamagedFilesAreSetAsideAndTheReadableValuesKept) {
    Bytes progress = Entry("UD", LE64(31));
    Append(progress, Entry("CurrentLevel", LE32(42)));
    Append(progress, Entry("PlayerMoney", LE32(999999)));
    auto after = [&](Bytes tail) {
        Bytes b = progress;
        Append(b, tail);
        return b;
    };
    // The first entry's length overwritten with 2000: read as it stood, its blob would swallow
    // the level and the money.
    Bytes firstLength = progress;
    const Bytes past = LE32(2000);
    std::copy(past.begin(), past.end(), firstLength.begin() + 3);
    Bytes duplicate = Entry("CurrentLevel", LE32(9));
    Append(duplicate, Entry("CurrentLevel", LE32(3)));
    Append(duplicate, Entry("PlayerMoney", LE32(70)));
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t level, money;
    };
    const Case cases[] = {
        {"three stray bytes appended", after({0x05, 'a', 'b'}), 42, 999999},
        {"cut blob length", after({0x02, 'U', 'D', 0x00}), 42, 999999},
        {"negative length", after({0x02, 'Z', 'Z', 0xF0, 0xFF, 0xFF, 0xFF}), 42, 999999},
        {"blob length past the end", after({0x02, 'Z', 'Z', 0xD0, 0x07, 0x00, 0x00, 1, 2, 3}), 42, 999999},
        {"first entry's length set to 2000", firstLength, 42, 999999},
        // The first copy counts; the entries after the second are still read.
        {"duplicate key", duplicate, 9, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        savetest::WriteFile(path, c.bytes);
        level->ResetValues();
        money->ResetValues();
        log.errors.clear();
        for (const auto& copy : DamagedSaveCopies(path)) std::filesystem::remove(copy);  // only the newest few stay
        const auto copiesBefore = DamagedSaveCopies(path);
        auto* m = savetest::MakeManager(world, {{level, money, hats}}, &clock);
        EXPECT_EQ(level->Value(), c.level);
        EXPECT_EQ(money->Value(), c.money);
        EXPECT_TRUE(m->Loaded());
        EXPECT_FALSE(m->DamagedCopyPending());
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors[0].find(path), std::string::npos) << log.errors[0];
        EXPECT_NE(log.errors[0].find("damaged"), std::string::npos) << log.errors[0];

        const auto copies = DamagedSaveCopies(path);
        ASSERT_EQ(copies.size(), copiesBefore.size() + 1);
        EXPECT_EQ(savetest::ReadFile(copies.back()), c.bytes) << "the copy is the file as it was";
        EXPECT_TRUE(log.Has("kept as " + copies.back()));
        // The start-up write and the quit's write put back a clean file with the progress.
        EXPECT_EQ(IntOnDisk("CurrentLevel"), c.level);
        ASSERT_TRUE(m->Save(true));
        EXPECT_EQ(IntOnDisk("PlayerMoney"), c.money);
        world.DestroyImmediate(&m->GetGameObject());
    }
}

TEST_F(SaveManagerTest, AValueThatDoesNotDecodeKeepsItsDefaultAndTheOthersStillLoad) {
    struct Case {
        const char* what;
        Bytes hatsBlob;
    };
    const Case cases[] = {
        {"short blob", {1, 0}},
        {"negative count", LE32(-3)},
        {"count larger than the blob", {200, 0, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Entry("UD", LE64(55));
        Append(file, Entry("CurrentLevel", LE32(4)));
        Append(file, Entry("UnlockedHats", c.hatsBlob, false));
        Append(file, Entry("PlayerMoney", LE32(70)));
        savetest::WriteFile(path, file);
        for (auto* a : std::initializer_list<SaveableAsset*>{level.get(), money.get(), hats.get()})
            a->ResetValues();
        log.errors.clear();
        // Registered in the order level, hats, money: the bad hats blob sits between the others.
        auto* m = savetest::MakeManager(world, {{level, hats, money}}, &clock);
        EXPECT_EQ(level->Value(), 4);
        EXPECT_EQ(hats->Value(), (std::vector<bool>{true, false, false}));
        EXPECT_EQ(money->Value(), 70);
        EXPECT_EQ(m->LoadDate(), 55);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors[0].find("UnlockedHats"), std::string::npos) << log.errors[0];
        ASSERT_FALSE(DamagedSaveCopies(path).empty());
        EXPECT_EQ(savetest::ReadFile(DamagedSaveCopies(path).back()), file);
        // What is on disk now is whole again: the readable values, the default for the bad one.
        EXPECT_EQ(IntOnDisk("PlayerMoney"), 70);
        EXPECT_EQ(DateOnDisk(), 55);
        world.DestroyImmediate(&m->GetGameObject());
    }
}

// A fake of the HUD's notice, to see what the player would be told.
struct Notices : game::ISaveNotice {
    void ShowSaveNotice(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

TEST_F(SaveManagerTest, AFailingWriteIsRetriedLessAndLessOftenAndReportedOncePerCause) {
    Notices notices;
    world.Registry().Set<game::ISaveNotice>(&notices);
    Make();
    Run(1.2f);
    int attempts = 0;
    manager->OnSaveAttempt.Add([&] { ++attempts; });
    // A file where the data folder should be: no temporary file can be made beside the save.
    const std::string folder = world.GetPaths().persistentDataPath;
    std::filesystem::rename(folder, folder + ".away");
    savetest::WriteFile(folder, {});
    money->Saveable().Value = 66;
    EXPECT_FALSE(manager->Save(false));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(manager->SavePending());
    EXPECT_FLOAT_EQ(manager->CurrentSaveRate(), 1.f);
    ASSERT_EQ(log.errors.size(), 1u);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_NE(notices.shown[0].find("could not be saved"), std::string::npos) << notices.shown[0];

    // Retries 1, 2, 4 and 8 s apart (each a frame late): four more in the next 16.5 s, and no new
    // line for the same cause.
    Run(16.5f);
    EXPECT_EQ(attempts, 5);
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(money->Value(), 66);

    // A new cause (the save's own name taken by a folder) is reported once more.
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".away", folder);
    const Bytes before = savetest::ReadFile(path);
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/in-the-way");
    Run(16.f);  // the fifth retry, 16 s after the fourth
    EXPECT_EQ(attempts, 6);
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_NE(log.errors[0], log.errors[1]);
    EXPECT_EQ(notices.shown.size(), 2u);

    // Once the cause is gone the next retry (at most 30 s later) writes.
    std::filesystem::remove_all(path);
    savetest::WriteFile(path, before);
    Run(30.5f);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(log.Has("Saving works again"));
    EXPECT_FALSE(manager->WriteRetry().Failing());
    EXPECT_EQ(IntOnDisk("PlayerMoney"), 66);
}

// Random damage of every kind (noise, flipped bytes, cut files), loaded or not: whatever is not a
// well-formed save is on disk as a copy, byte for byte, before the first write replaces it.
TEST_F(SaveManagerTest, FilesThatAreNotWellFormedSavesAreSetAsideBeforeAnyWrite) {
    Bytes real = Entry("UD", LE64(31));
    Append(real, Entry("CurrentLevel", LE32(42)));
    Append(real, Entry("PlayerMoney", LE32(999999)));
    Append(real, Entry("UnlockedHats", Bytes{3, 0, 0, 0, 1, 1, 0}));
    std::mt19937 random(29);
    auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
    int damaged = 0;
    for (int i = 0; i < 120; ++i) {
        Bytes file;
        switch (i % 3) {
            case 0:
                file.resize(1 + random() % 900);
                for (auto& b : file) b = byte();
                break;
            case 1:
                file = real;
                for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) file[random() % file.size()] = byte();
                break;
            default:
                file.assign(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(random() % real.size()));
                break;
        }
        const bool autoLoad = i % 2 == 0;
        SCOPED_TRACE("file " + std::to_string(i) + (autoLoad ? ", loaded" : ", not loaded"));
        for (const auto& copy : DamagedSaveCopies(path)) std::filesystem::remove(copy);
        savetest::WriteFile(path, file);
        SaveTable table;
        const bool wellFormed = ParseSaveFile(file, table).IsOk();
        auto* m = savetest::MakeManager(world, {{level, money, hats}, autoLoad}, &clock);
        (void)m->Save(true);
        if (!wellFormed) {
            ++damaged;
            const auto copies = DamagedSaveCopies(path);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(savetest::ReadFile(copies[0]), file);
            EXPECT_TRUE(ParseSaveFile(savetest::ReadFile(path), table)) << "what is written is whole";
        }
        world.DestroyImmediate(&m->GetGameObject());
    }
    EXPECT_GT(damaged, 80);
}

TEST_F(SaveManagerTest, WithoutALoadNeitherTheStartNorTheQuitWritesOverTheSave) {
    Bytes file = Entry("UD", LE64(5));
    Append(file, Entry("CurrentLevel", LE32(12)));
    savetest::WriteFile(path, file);
    Make(false);
    EXPECT_EQ(level->Value(), 1);
    EXPECT_FALSE(manager->Loaded());
    EXPECT_EQ(savetest::ReadFile(path), file);
    world.Quit();
    EXPECT_EQ(savetest::ReadFile(path), file);
    EXPECT_TRUE(log.Has("never loaded"));
    ASSERT_TRUE(manager->Load());
    EXPECT_EQ(level->Value(), 12);
}

// Two copies of the game on one data folder (the two-client example): the first holds the folder,
// the second reads the save but never writes it. In-process worlds lock like processes do.
TEST_F(SaveManagerTest, ASecondManagerOnTheSameFolderPlaysWithoutWriting) {
    Make();
    money->Saveable().Value = 500;
    ASSERT_TRUE(manager->Save(true));
    const Bytes saved = savetest::ReadFile(path);

    engine::WorldOptions o = savetest::TempWorldOptions("second");
    o.dataDir = world.GetPaths().persistentDataPath;
    engine::World second(o);
    engine::World::Scope inSecond(second);
    savetest::LogLines secondLog(second);
    auto money2 = std::make_shared<SaveableAssetInt>("PlayerMoney", 0);
    auto* other = savetest::MakeManager(second, {{money2}}, &clock);
    EXPECT_TRUE(other->ReadOnly());
    EXPECT_TRUE(secondLog.Has("Another Crewfall is using the data folder"));
    EXPECT_TRUE(secondLog.Has("held by process " + std::to_string(::getpid())));
    EXPECT_EQ(money2->Value(), 500) << "it still reads the progress";
    money2->Saveable().Value = 1;
    EXPECT_FALSE(other->Save(true));
    second.Quit();
    EXPECT_EQ(savetest::ReadFile(path), saved);

    // Once the first lets go, the folder can be held again.
    world.DestroyImmediate(&manager->GetGameObject());
    engine::World third(o);
    engine::World::Scope inThird(third);
    auto* next = savetest::MakeManager(third, {{money2}}, &clock);
    EXPECT_FALSE(next->ReadOnly());
}

TEST_F(SaveManagerTest, WritesCutShortByAKilledGameAreClearedAtStart) {
    savetest::WriteFile(path, Entry("CurrentLevel", LE32(8)));
    savetest::WriteFile(path + ".tmp-a1B2c3", {1, 2, 3});
    savetest::WriteFile(path + ".tmp", {4});  // the fixed name of older builds
    savetest::WriteFile(path + ".other", {5});
    Make();
    EXPECT_EQ(level->Value(), 8);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp-a1B2c3"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_TRUE(std::filesystem::exists(path + ".other"));
    EXPECT_TRUE(log.Has("unfinished save write"));
}

TEST_F(SaveManagerTest, DeleteSaveResetsValuesAndTheNextWriteRecreatesTheFile) {
    Make();
    level->Saveable().Value = 6;
    ASSERT_TRUE(manager->Save(true));
    ASSERT_TRUE(manager->DeleteSave());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(level->Value(), 1);
    EXPECT_EQ(manager->UpdateDate().Value, 0);
    EXPECT_TRUE(manager->GetSaverInterface().KeyExists("CurrentLevel"));  // table kept
    clock = 42;
    ASSERT_TRUE(manager->Save(true));
    EXPECT_EQ(IntOnDisk("CurrentLevel"), 1);
    EXPECT_EQ(DateOnDisk(), 42);
}

TEST_F(SaveManagerTest, NormalizeSaveableArrayFollowsTheTableLength) {
    Bytes file = Entry("UnlockedHats", {2, 0, 0, 0, 1, 1});
    savetest::WriteFile(path, file);
    Make();
    SaveableBoolArray& stored = hats->Saveable();
    const std::vector<bool> saved = stored.Value;
    ASSERT_EQ(saved, (std::vector<bool>{true, true}));
    struct Case {
        std::vector<bool> original, expected;
    };
    const Case cases[] = {
        {{false, false, false, false}, {true, true, false, false}},  // more hats: defaults for the new ones
        {{false}, {true}},                                           // fewer: cut
        {{false, false}, {true, true}},                              // same length: stored as is
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->NormalizeSaveableArray(stored, saved, c.original), c.expected);
    SaveableBoolArray unknown("NotInFile", {});
    EXPECT_EQ(manager->NormalizeSaveableArray(unknown, saved, {false, true, false}),
              (std::vector<bool>{false, true, false}));
}

TEST_F(SaveManagerTest, JsonImportOverwritesValuesAndSavesAtOnce) {
    Make();
    SaveManager::Settings settings;
    settings.Setup();
    settings.CustomSaveables() = {level, money, hats};
    auto date = std::make_shared<SaveableAssetLong>("Stamp", 9007199254740993LL);
    settings.Saveables().push_back(date);
    level->Saveable().Value = 8;
    const std::string json = settings.GetJson();

    level->Saveable().Value = 2;
    money->Saveable().Value = 1;
    date->Saveable().Value = 0;
    ASSERT_TRUE(settings.SetFromJson(json));
    EXPECT_EQ(level->Value(), 8);
    EXPECT_EQ(money->Value(), 0);
    EXPECT_EQ(date->Value(), 9007199254740992LL);
    EXPECT_EQ(writes, 1);  // forced through the running cooldown
    EXPECT_EQ(IntOnDisk("CurrentLevel"), 8);

    // A key missing from the text imports as zero; bad text changes nothing.
    ASSERT_TRUE(settings.SetFromJson("{}"));
    EXPECT_EQ(level->Value(), 0);
    level->Saveable().Value = 5;
    EXPECT_FALSE(settings.SetFromJson("{oops"));
    EXPECT_EQ(level->Value(), 5);
}

TEST_F(SaveManagerTest, SecondManagerDestroysItselfAndTouchesNothing) {
    Make();
    level->Saveable().Value = 3;
    auto* second = savetest::MakeManager(world, {{level}}, &clock);
    EXPECT_EQ(SaveManager::Instance(), manager);
    EXPECT_EQ(level->Value(), 3);
    world.Frame(0.f);
    EXPECT_EQ(SaveManager::Instance(), manager);
    (void)second;
    EXPECT_EQ(world.FindObjectsOfType<SaveManager>().size(), 1u);
}

TEST_F(SaveManagerTest, SceneDataRegistersTheShippedValuesByName) {
    SaveManager::Register(world);
    world.Scenes().RegisterScene(
        "Menu", engine::Json::parse(R"({"objects": [{"name": "Saves", "components": [{"type": "SaveManager",
            "_savePath": "scene.dat",
            "_customSaveables": ["CurrentLevel", "PlayerColor", "PlayerHat", "PlayerMoney", "UnlockedHats"]}]}]})"));
    ASSERT_NE(world.Scenes().LoadSceneNow("Menu"), nullptr);
    SaveManager* m = SaveManager::Instance();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->CustomSaveables().size(), 5u);
    EXPECT_EQ(m->AbsoluteSavePath(), world.GetPaths().persistentDataPath + "/scene.dat");
    SaveTable t;
    ASSERT_TRUE(ParseSaveFile(savetest::ReadFile(m->AbsoluteSavePath()), t));
    ASSERT_EQ(t.Size(), 6u);
    EXPECT_EQ(t.Entries()[0].key, "UD");
    for (const auto& e : t.Entries())
        EXPECT_EQ(e.blob.size(), 256u) << e.key;
    // It survives scene loads.
    world.Scenes().RegisterScene("Empty", engine::Json::parse(R"({"objects": []})"));
    world.Scenes().LoadScene("Empty");
    world.Frame(0.02f);
    EXPECT_EQ(SaveManager::Instance(), m);
}

}  // namespace
