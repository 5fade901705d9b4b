// The network manager on one machine that is not in a room: the single instance, its survival
// across scene loads, the region it loads, and requests that have nowhere to go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/World.h"
#include "game/network/BalancingManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkRegistration.h"
#include "game/settings/MainSettings.h"
#include "net/transport/MemoryTransport.h"

namespace game {
namespace {

// A world whose preferences live in a fresh folder of its own, never the player's.
engine::WorldOptions Isolated() {
    // The process id keeps parallel test runs apart and the counter keeps the fixtures of one run
    // apart, ending in -1, -2 and so on. Process ids are reused, so a folder left by an earlier
    // run is removed first; otherwise its stored region could break the test that expects none.
    engine::WorldOptions o;
    static int n = 0;
    o.configDir = (std::filesystem::temp_directory_path() /
                   ("crewfall-network-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n)))
                      .string();
    std::filesystem::remove_all(o.configDir);
    o.dataDir = o.configDir;
    return o;
}

class NetworkManagerTest : public ::testing::Test {
protected:
    // The types and the environment are in place before a test makes its manager. Transports come
    // from the in-memory network, so nothing touches a real connection. Scene A is empty on
    // purpose: it holds no match controller.
    NetworkManagerTest() {
        RegisterNetworkTypes(world);
        NetworkEnvironment env;
        env.makeTransport = [this] { return network.Open(); };
        InstallNetworkEnvironment(world, std::move(env));
        world.Registry().Emplace<MainSettings>();
        world.Scenes().RegisterScene("A", engine::Json{{"name", "A"}, {"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("A");
        world.Logger().OnLine.Add([this](engine::LogLevel, const std::string& l) { lines.push_back(l); });
    }
    bool Logged(const std::string& text) const {
        for (auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Puts a manager on an object of its own. For a second manager the returned pointer is good
    // until the duplicate removes itself, so don't keep it across a frame.
    NetworkManager* Make(const std::string& name) {
        return world.CreateObject(name)->AddComponent<NetworkManager>();
    }
    // Declared before the world, so it outlives the world and whatever transports were opened from
    // it.
    net::MemoryNetwork network;
    // Members are initialised in the order of declaration: the options must come before the folder
    // and the world that are built from them.
    engine::WorldOptions options = Isolated();
    // Removed after the world, which writes its preferences as it ends.
    struct Folder {
        std::string path;
        ~Folder() { std::filesystem::remove_all(path); }
    } folder{options.configDir};
    engine::World world{options};
    engine::World::Scope scope{world};
    std::vector<std::string> lines;
};

TEST_F(NetworkManagerTest, TheFirstInstanceStaysAndSurvivesSceneLoadsALaterCopyRemovesItself) {
    NetworkManager* first = Make("First");
    ASSERT_EQ(NetworkManager::Instance(world), first);
    // The manager brings its BalancingManager along; the test adds none.
    EXPECT_NE(first->GetComponent<BalancingManager>(), nullptr);
    Make("Second");
    world.Frame(0.02f);
    EXPECT_EQ(NetworkManager::Instance(world), first);
    EXPECT_EQ(world.Find("Second"), nullptr);
    // This load is requested and carried out by the frame that follows, unlike LoadSceneNow in the
    // constructor. The manager and its object must outlast the change of scene.
    world.Scenes().LoadScene("A");
    world.Frame(0.02f);
    EXPECT_EQ(NetworkManager::Instance(world), first);
    EXPECT_EQ(world.Registry().Get<net::RoomClient>(), &first->Client());
    // The manager's end must clear both the instance and the room client it had put in the
    // registry, or later lookups would return dangling pointers.
    world.Destroy(&first->GetGameObject());
    world.Frame(0.02f);
    EXPECT_EQ(NetworkManager::Instance(world), nullptr);
    EXPECT_EQ(world.Registry().Get<net::RoomClient>(), nullptr);
}

TEST_F(NetworkManagerTest, TheStoredRegionIsLoadedElseTheMeasurementIsAwaited) {
    NetworkManager* manager = Make("Network");
    EXPECT_EQ(manager->LoadRegion(), "");
    EXPECT_TRUE(Logged("No region saved yet. Calculating best..."));
    // Stored after the first call and found by the second on the same manager, so the preference
    // is read on each call and not kept from creation.
    world.Prefs().SetString(NetworkManager::_preferedRegionPath, "us");
    EXPECT_EQ(manager->LoadRegion(), "us");
    EXPECT_TRUE(Logged("Prefered saved region: us"));
}

TEST_F(NetworkManagerTest, OutsideARoomNothingIsSpawnedAndTheLobbyRateApplies) {
    NetworkManager* manager = Make("Network");
    // Without a match controller the request is logged and dropped: no player is recorded, and the
    // lookups below give null, zero or the crewmate role.
    manager->SpawnPlayer(1, nullptr);
    manager->SpawnBot(playerType::Imposter);
    EXPECT_TRUE(Logged("Cannot spawn player 1: the scene has no match controller"));
    EXPECT_EQ(manager->PlayerInstances().size(), 0u);
    EXPECT_EQ(manager->GetPlayerById(1), nullptr);
    EXPECT_EQ(manager->TotalCrewmates(), 0);
    EXPECT_EQ(manager->GetNextPlayerRole(1), playerType::Crewmate);
    EXPECT_FLOAT_EQ(manager->GetSendRateMultiplier(), 0.5f);
    // Host-only signals do nothing off the host.
    manager->StartMatch();
    manager->HostRematch();
    manager->ConfirmStartMatch(true);
    EXPECT_EQ(manager->GetRoomSettings(), nullptr);
}

}  // namespace
}  // namespace game
