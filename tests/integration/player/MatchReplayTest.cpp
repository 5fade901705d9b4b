// A recorded match played back: the impostor's machine records its room traffic (--record) and
// the server records the room (--record-dir) while the impostor kills both crewmates; each
// recording read back names the same kills in the same order and the same winners.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/ReplaySummary.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;
using engine::Vector3;
using game::NetworkedPlayer;

NetworkedPlayer* PlayerOn(Machine& m, int id) {
    game::NetworkManager* n = m.Network();
    return n ? dynamic_cast<NetworkedPlayer*>(n->GetPlayerById(id)) : nullptr;
}

void Place(Machine& owner, int id, const Vector3& where, float yaw = 0.f) {
    owner.Do([&] {
        NetworkedPlayer* p = PlayerOn(owner, id);
        p->SetPositionRotation(where, yaw);
        p->BroadCastPosition();
    });
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("crewfall-replay-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

game::ReplaySummary Summary(const fs::path& file) {
    std::string error;
    std::optional<net::Replay> replay = net::ReadReplayFile(file.string(), error);
    EXPECT_TRUE(replay) << error;
    return replay ? game::SummarizeReplay(*replay) : game::ReplaySummary{};
}

TEST(MatchReplay, TheClientsAndTheServersRecordingsReproduceTheWinnersAndTheKillOrder) {
    TempDir dir;
    const fs::path clientFile = dir.path / "bob.cfr";
    ClusterOptions options;
    options.recordFile = [&](const std::string& machine) {
        return machine == "bob" ? clientFile.string() : std::string();
    };
    options.serverRecordDir = (dir.path / "server").string();
    fs::create_directories(options.serverRecordDir);
    {
        Cluster cluster(options);
        Machine& ann = JoinPlayWithPlayers(cluster, "ann");  // host, crewmate 1
        Machine& bob = JoinPlayWithPlayers(cluster, "bob");  // impostor 2
        Machine& cid = JoinPlayWithPlayers(cluster, "cid");  // crewmate 3
        ASSERT_TRUE(cluster.RunUntil([&] {
            for (Machine* m : cluster.Machines())
                for (int id = 1; id <= 3; ++id)
                    if (!PlayerOn(*m, id)) return false;
            return true;
        }));
        std::vector<int> killed;  // as the impostor's machine saw them
        bob.Do([&] {
            bob.Network()->OnPlayerKilled.Add([&](game::NetworkedPlayerBase& victim) { killed.push_back(victim.Id()); });
        });
        PlayerOn(bob, 2)->SetAiControlled(true);
        // Crewmate 3 falls first, then the host.
        for (int victim : {3, 1}) {
            for (Machine* m : cluster.Machines())
                PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
            Place(victim == 1 ? ann : cid, victim, {0, 0, 0});
            Place(bob, 2, {1.5f, 0, 0}, 270.f);
            cluster.Run(0.5);
            PlayerOn(bob, 2)->PressKillInput();
            cluster.Run(6.0);
        }
        ASSERT_EQ(killed, (std::vector<int>{3, 1}));
        ASSERT_TRUE(bob.Logged("Winners: Imposter"));
        EXPECT_TRUE(bob.Logged("Recording the match to " + clientFile.string()));
    }

    std::vector<fs::path> serverFiles;
    for (const auto& entry : fs::directory_iterator(options.serverRecordDir)) serverFiles.push_back(entry.path());
    ASSERT_EQ(serverFiles.size(), 1u);
    EXPECT_EQ(serverFiles[0].filename().string().rfind("ROOM-", 0), 0u);
    for (const fs::path& file : {clientFile, serverFiles[0]}) {
        SCOPED_TRACE(file.string());
        game::ReplaySummary s = Summary(file);
        ASSERT_EQ(s.kills.size(), 2u);
        EXPECT_EQ(s.kills[0].killer, 2);
        EXPECT_EQ(s.kills[0].victim, 3);
        EXPECT_EQ(s.kills[1].victim, 1);
        EXPECT_LT(s.kills[0].at, s.kills[1].at);
        EXPECT_EQ(s.winners, std::vector<game::playerType>{game::playerType::Imposter});
        EXPECT_EQ(s.names[1], "ann");
        EXPECT_EQ(s.names[3], "cid");
        const std::string printed = game::FormatReplaySummary(s);
        EXPECT_NE(printed.find("killed P3 (cid)\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("WINNERS Imposter\n"), std::string::npos) << printed;
    }
}

}  // namespace
}  // namespace crewfall::test
