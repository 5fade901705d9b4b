// A recorded match played back: the impostor's machine records its room traffic (--record) and
// the server records the room (--record-dir) while the impostor kills both crewmates; each
// recording read back names the same kills in the same order and the same winners.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include "game/match/LevelManager.h"
#include "game/network/KillArbitration.h"
#include "game/network/NetworkManager.h"
#include "game/network/ReplaySummary.h"
#include "game/player/NetworkedPlayer.h"
#include "net/protocol/MessageCodec.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;
using engine::Vector3;
using game::NetworkedPlayer;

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

// A short recording, byte for byte: what docs/replay.md describes. A change here is a change of
// the file format (and of kReplayFormat).
// clang-format off
const std::vector<std::uint8_t> kPinned = {
    'C', 'F', 'R', 'P',                                          // magic
    0x01,                                                        // recording format 1
    0x01,                                                        // protocol version 1
    0x0A, 'c', 'l', 'i', 'e', 'n', 't', ' ', 'b', 'o', 'b',      // source, varint length 10
    // record 1: a kill announcement (event 5) that reached the recorder at room time 1.0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,              //   at: f64 1.0
    0x39,                                                        //   message length 57
    0x4D, 0x05, 0x02,                                            //   Event, code 5, sender 1 (zigzag)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,              //   server time: f64 1.0
    0x0C, 0x06,                                                  //   payload: object array of 6
    0x02, 0x02, 0x02, 0x03,                                      //     killer byte 2, target byte 3
    0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x26, 0x40,        //     host time: double 11.0
    0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //     killer position (0, 0, 0)
    0x06, 0x00, 0x00, 0xB4, 0x42,                                //     killer yaw: float 90
    0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //     target position (0, 0, 0)
    // record 2: the second kill (killer 2, target 1) at 2.0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,              //   at: f64 2.0
    0x39,                                                        //   message length 57
    0x4D, 0x05, 0x02,                                            //   Event, code 5, sender 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,              //   server time: f64 2.0
    0x0C, 0x06, 0x02, 0x02, 0x02, 0x01,                          //   [killer 2, target 1,
    0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x40,        //    12.0,
    0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //    (0, 0, 0),
    0x06, 0x00, 0x00, 0xB4, 0x42,                                //    90,
    0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //    (0, 0, 0)]
    // record 3: the winners (event 11) at 2.5
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,              //   at: f64 2.5
    0x0D,                                                        //   message length 13
    0x4D, 0x0B, 0x02,                                            //   Event, code 11, sender 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,              //   server time: f64 2.5
    0x02, 0x01,                                                  //   payload: byte 1 (Imposter)
};
// clang-format on

std::vector<std::uint8_t> Event(std::uint8_t code, double at, const net::Value& payload) {
    std::vector<std::uint8_t> bytes;
    net::EventMsg m;
    m.code = code;
    m.sender = 1;
    m.serverTime = at;
    m.payload.value = payload;
    net::EncodeMessage(bytes, net::ServerMessage(m));
    return bytes;
}

TEST(MatchReplay, APinnedShortRecordingReadsBackAsItsKillsInOrderAndItsWinners) {
    TempDir dir;
    const fs::path file = dir.path / "short.cfr";
    {
        net::ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(file.string(), "client bob", error)) << error;
        game::KillResponse first{2, 3, 11.0, Vector3{0.f}, 90.f, Vector3{0.f}};
        game::KillResponse second{2, 1, 12.0, Vector3{0.f}, 90.f, Vector3{0.f}};
        writer.Record(1.0, Event(5, 1.0, first.ToPayload()));
        writer.Record(1.5, std::vector<std::uint8_t>{0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0});  // a pong: not kept
        writer.Record(2.0, Event(5, 2.0, second.ToPayload()));
        writer.Record(2.5, Event(11, 2.5, net::Value(std::uint8_t{1})));
        EXPECT_EQ(writer.Records(), 3u);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, kPinned);

    game::ReplaySummary s = Summary(file);
    ASSERT_EQ(s.kills.size(), 2u);
    EXPECT_EQ(s.kills[0].victim, 3);
    EXPECT_EQ(s.kills[1].victim, 1);
    EXPECT_EQ(s.winners, std::vector<game::playerType>{game::playerType::Imposter});
    EXPECT_EQ(game::FormatReplaySummary(s),
              "REPLAY room '': 3 messages over 1.5 s\n"
              "KILL 0.00 s: P2 killed P3\n"
              "KILL 1.00 s: P2 killed P1\n"
              "WINNERS Imposter\n");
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
            bob.Network()->OnPlayerKilled.Add(
                [&](game::NetworkedPlayerBase& victim) { killed.push_back(victim.Id()); });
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
    for (const auto& entry : fs::directory_iterator(options.serverRecordDir))
        serverFiles.push_back(entry.path());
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
