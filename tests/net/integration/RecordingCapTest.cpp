// Server recordings within their caps: four players raising events within their message rate fill
// a room's recording to its cap and no further, the file ends with a record saying why and stays
// readable, the log says so and the room plays on; the folder's cap counts the recordings already
// there and those of every room, and a room past it is not recorded at all.
#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"

namespace net::test {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::path(::testing::TempDir()) /
                    ("recordings-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::vector<fs::path> Recordings() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path))
            if (entry.path().extension() == ".cfr") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    size_t Bytes() const {
        size_t total = 0;
        for (const fs::path& f : Recordings())
            total += fs::file_size(f);
        return total;
    }
};

ServerConfig Recorded(const Folder& folder, size_t roomCap, size_t folderCap) {
    ServerConfig c = Harness::DefaultConfig();
    c.recordDir = folder.path.string();
    c.maxRecordingBytes = roomCap;
    c.maxRecordDirBytes = folderCap;
    return c;
}

// Every player of the room raises `perSecond` events of 200 bytes to all for `seconds`: well
// within the message rate (200 a second), the traffic a match's chatter can reach.
void Chatter(Harness& h, const std::vector<RoomClient*>& players, int perSecond, double seconds) {
    const Value payload(std::string(200, 'x'));
    const int steps = static_cast<int>(seconds * 100);
    RaiseEventOptions toAll;
    toAll.receivers = ReceiverGroup::All;
    for (int step = 0; step < steps; ++step) {
        if (step % std::max(1, 100 / perSecond) == 0)
            for (RoomClient* c : players)
                c->RaiseEvent(9, payload, toAll);
        h.Step();
    }
}

// The message of the recording's last record when it is the stop marker, else empty.
std::string StopMarker(const Replay& replay) {
    if (replay.records.empty()) return {};
    Limits limits = ClientReceiveLimits();
    DecodeContext ctx{limits, nullptr};
    ServerMessage last;
    if (DecodeServerMessage(replay.records.back().message, ctx, false, last) != DecodeError::None) return {};
    const auto* error = std::get_if<ErrorMsg>(&last);
    return error && static_cast<uint8_t>(error->op) == 0 ? error->message : std::string();
}

TEST(RecordingCap, ARoomsRecordingStopsAtItsCapWithARecordSayingSo) {
    Folder folder;
    constexpr size_t kCap = 64 * 1024;
    Harness h({2, 0, 0}, Recorded(folder, kCap, size_t{1} << 30));
    std::vector<RoomClient*> players{&h.Create("ann", "ALPHA")};
    for (const char* name : {"bob", "cid", "dan"})
        players.push_back(&h.Join(name, "ALPHA"));
    int received = 0;
    players[0]->Callbacks().onEvent = [&](const ReceivedEvent&) { ++received; };

    Chatter(h, players, 50, 4);  // 4 x 50 x 4 = 800 events of ~220 bytes: 170 KiB offered
    h.Run(0.3);
    ASSERT_EQ(folder.Recordings().size(), 1u);
    const fs::path file = folder.Recordings()[0];
    size_t size = fs::file_size(file);
    EXPECT_LE(size, kCap);
    EXPECT_GT(size, kCap - 1024) << "filled to its cap";
    for (RoomClient* c : players)
        EXPECT_TRUE(c->InRoom()) << "the room plays on";
    EXPECT_EQ(received, 800) << "every event was still relayed";

    std::string error;
    std::optional<Replay> replay = ReadReplayFile(file.string(), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(StopMarker(*replay),
              fmt::format("recording stopped: the room's recording reached its cap of {} bytes", kCap));
    EXPECT_NE(h.ServerLog().find("room 'ALPHA': recording stopped at"), std::string::npos) << h.ServerLog();

    // Nothing more is written once it stopped.
    Chatter(h, players, 50, 1);
    EXPECT_EQ(fs::file_size(file), size);
}

TEST(RecordingCap, TheFoldersCapCountsOldRecordingsAndEveryRoom) {
    Folder folder;
    {
        std::ofstream old(folder.path / "OLD-1.cfr", std::ios::binary);
        old << std::string(100 * 1024, 'o');  // a recording from an earlier run
    }
    constexpr size_t kFolderCap = 160 * 1024;
    Harness h({2, 0, 0}, Recorded(folder, 1 << 20, kFolderCap));
    std::vector<RoomClient*> alpha{&h.Create("ann", "ALPHA"), &h.Join("bob", "ALPHA")};
    std::vector<RoomClient*> beta{&h.Create("cid", "BETA"), &h.Join("dan", "BETA")};
    std::vector<RoomClient*> all{alpha[0], alpha[1], beta[0], beta[1]};
    Chatter(h, all, 50, 4);  // 800 events, twice what the folder has left
    EXPECT_LE(folder.Bytes(), kFolderCap);
    EXPECT_GT(folder.Bytes(), kFolderCap - 2048);
    std::vector<fs::path> files = folder.Recordings();
    ASSERT_EQ(files.size(), 3u);
    for (const fs::path& f : files) {
        if (f.filename() == "OLD-1.cfr") continue;
        std::string error;
        std::optional<Replay> replay = ReadReplayFile(f.string(), error);
        ASSERT_TRUE(replay) << error;
        EXPECT_EQ(StopMarker(*replay),
                  fmt::format("recording stopped: the recording folder reached its cap of {} bytes", kFolderCap));
    }

    // A room opened now gets no recording, and says why.
    h.Create("eve", "GAMMA");
    EXPECT_EQ(folder.Recordings().size(), 3u);
    EXPECT_NE(h.ServerLog().find("room 'GAMMA' is not recorded: the recording folder holds"), std::string::npos)
        << h.ServerLog();
}

}  // namespace
}  // namespace net::test
