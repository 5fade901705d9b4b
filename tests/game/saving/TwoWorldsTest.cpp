// Two machines in one process share no singleton: each world has its own dispatcher, settings
// assets, value assets and save manager with its own file.
#include <gtest/gtest.h>

#include "SaveTestSupport.h"
#include "game/runtime/UpdateManager.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SavingInternal.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SettingsAssets.h"

using namespace Kelvane::Saving;

namespace {

TEST(TwoWorldsTest, NoSingletonIsShared) {
    engine::World a(savetest::TempWorldOptions("worldA"));
    engine::World b(savetest::TempWorldOptions("worldB"));
    ASSERT_NE(a.GetPaths().persistentDataPath, b.GetPaths().persistentDataPath);

    // Loading fills only the world it is given, so b still has no settings at this point. The
    // value assets looked up further down also depend on both loads having run.
    game::LoadSettingsAssets(a);
    EXPECT_NE(game::MainSettings::Instance(a), nullptr);
    EXPECT_EQ(game::MainSettings::Instance(b), nullptr);
    game::LoadSettingsAssets(b);
    EXPECT_NE(game::MainSettings::Instance(a), game::MainSettings::Instance(b));

    auto levelA = SaveableAssetLibrary::Of(a).FindAs<SaveableAssetInt>("CurrentLevel");
    auto levelB = SaveableAssetLibrary::Of(b).FindAs<SaveableAssetInt>("CurrentLevel");
    ASSERT_TRUE(levelA && levelB);
    EXPECT_NE(levelA, levelB);

    Kelvane::Tools::UpdateManager *dispatcherA = nullptr, *dispatcherB = nullptr;
    SaveManager *saveA = nullptr, *saveB = nullptr;
    {
        // The dispatcher is requested without naming a world, so the open scope decides which one
        // answers. Each scope is closed before the next one opens.
        engine::World::Scope scope(a);
        dispatcherA = Kelvane::Tools::UpdateManager::Instance();
        saveA = savetest::MakeManager(a, {{levelA}}, nullptr);
    }
    {
        engine::World::Scope scope(b);
        dispatcherB = Kelvane::Tools::UpdateManager::Instance();
        saveB = savetest::MakeManager(b, {{levelB}}, nullptr);
        EXPECT_EQ(SaveManager::Instance(), saveB);
    }
    EXPECT_NE(dispatcherA, dispatcherB);
    EXPECT_EQ(&dispatcherA->GetWorld(), &a);
    EXPECT_EQ(&dispatcherB->GetWorld(), &b);
    EXPECT_EQ(SaveManager::Instance(a), saveA);
    EXPECT_EQ(SaveManager::Instance(b), saveB);

    // Progress made on one machine stays in that machine's file.
    levelA->Saveable().Value = 9;
    ASSERT_TRUE(saveA->Save(true));
    // The test never saves through saveB, so this read relies on its file having been written
    // while the manager was set up.
    SaveTable onDiskB;
    ASSERT_TRUE(SavingInternal::DeserializeSaveFile(saveB->AbsoluteSavePath(), onDiskB));
    std::int32_t levelOnB = 0;
    // The temporary value serves only as a decoder. Its default of 0 and the starting 0 above
    // differ from the expected 1, so the 1 must come from the file.
    ASSERT_TRUE(SaveableInt("CurrentLevel", 0).Deserialize(*onDiskB.Find("CurrentLevel"), levelOnB));
    EXPECT_EQ(levelOnB, 1);
    EXPECT_EQ(levelB->Value(), 1);

    // Quitting one world leaves the other's dispatcher alone.
    a.Quit();
    EXPECT_EQ(Kelvane::Tools::UpdateManager::Instance(a), nullptr);
    EXPECT_EQ(Kelvane::Tools::UpdateManager::Instance(b), dispatcherB);
}

}  // namespace
