// Memory a peer can make the server hold is bounded in bytes: each room's replay log and
// properties, every room together, and what waits to go out to one peer. A joiner that reads
// slowly still gets everything in order; one that never reads is dropped, and nobody else notices.
#include "Harness.h"

namespace net::test {
namespace {

RaiseEventOptions Cached() {
    RaiseEventOptions o;
    o.caching = EventCaching::AddToRoomCache;
    return o;
}

Value Blob(size_t bytes, uint8_t fill = 7) {
    return Value(ByteArray(bytes, fill));
}

TEST(ServerBudgets, ARoomsCacheIsCappedInBytesAndFreedBytesAreUsableAgain) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxRoomBytes = 32 * 1024;
    Harness h({2, 0, 0}, config);
    RoomClient& host = h.Create("ann", "ALPHA");
    std::vector<std::string> errors;
    host.Callbacks().onError = [&](MsgType, ErrorCode, const std::string& m) { errors.push_back(m); };

    // 2 KiB events, far fewer than the entry cap: the bytes are what runs out.
    for (int i = 0; i < 40; ++i)
        host.RaiseEvent(7, Blob(2048), Cached());
    host.Rpc(5, "GhostState", RpcTarget::AllBuffered, {Blob(2048)});  // a scene view
    host.SetRoomProperties({{"BIG", Blob(8 * 1024)}});
    h.Run(0.3);
    ASSERT_EQ(h.GetServer().LiveRooms(), 1u);
    EXPECT_LE(h.GetServer().RoomBytes(), config.maxRoomBytes);
    EXPECT_GT(h.GetServer().RoomBytes(), config.maxRoomBytes - 4096) << "filled to the budget";
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "room cache is full");
    EXPECT_EQ(errors.back(), "too many room properties");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "room cache is full") + 1, (long)errors.size());
    EXPECT_EQ(host.CurrentRoom()->properties.Find("BIG"), nullptr);

    // Clearing the cache gives the bytes back: the same write now fits.
    host.RemoveCachedEvents(7);
    host.SetRoomProperties({{"BIG", Blob(8 * 1024)}});
    h.Run(0.2);
    EXPECT_NE(host.CurrentRoom()->properties.Find("BIG"), nullptr);

    // Leaving frees everything the room held.
    host.LeaveRoom();
    h.Run(0.2);
    EXPECT_EQ(h.GetServer().RoomBytes(), 0u);
}

TEST(ServerBudgets, TheProcessWideBudgetRefusesNewRooms) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxRoomBytes = 32 * 1024;
    config.maxTotalRoomBytes = 48 * 1024;
    Harness h({2, 0, 0}, config);
    // One budget for all rooms: the first fills its own 32 KiB, the second what is left.
    RoomClient& ann = h.Create("ann", "ALPHA");
    for (int i = 0; i < 20; ++i)
        ann.RaiseEvent(7, Blob(2048), Cached());
    h.Run(0.2);
    RoomClient& bob = h.Create("bob", "BRAVO");
    for (int i = 0; i < 20; ++i)
        bob.RaiseEvent(7, Blob(2048), Cached());
    h.Run(0.2);
    EXPECT_LE(h.GetServer().RoomBytes(), config.maxTotalRoomBytes);

    RoomClient& cid = h.Online("cid");
    std::optional<ErrorCode> failed;
    std::string message;
    cid.Callbacks().onCreateRoomFailed = [&](ErrorCode code, const std::string& m) {
        failed = code;
        message = m;
    };
    cid.CreateRoom("CHARLIE", {});
    ASSERT_TRUE(h.RunUntil([&] { return failed.has_value(); }));
    EXPECT_EQ(*failed, ErrorCode::ServerFull);
    EXPECT_NE(message.find("memory budget"), std::string::npos) << message;

    // A room that closes gives its share back, and rooms can be made again.
    ann.LeaveRoom();
    ASSERT_TRUE(h.RunUntil([&] { return cid.State() == ClientState::ConnectedToMaster; }));
    h.Run(0.2);
    failed.reset();
    ASSERT_TRUE(cid.CreateRoom("CHARLIE", {}));
    EXPECT_TRUE(h.RunUntil([&] { return cid.InRoom(); }));
}

TEST(ServerBudgets, PlayerPropertiesCountAgainstTheRoomAndLeaveWithThePlayer) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxRoomBytes = 32 * 1024;
    Harness h({2, 0, 0}, config);
    RoomClient& host = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    std::vector<std::string> errors;
    bob.Callbacks().onError = [&](MsgType, ErrorCode, const std::string& m) { errors.push_back(m); };
    for (int i = 0; i < 6; ++i)
        bob.SetPlayerProperties(2, {{"K" + std::to_string(i), Blob(8 * 1024)}});
    h.Run(0.3);
    EXPECT_EQ(errors, (std::vector<std::string>(3, "too many player properties")));
    size_t held = h.GetServer().RoomBytes();
    EXPECT_GT(held, 24u * 1024);
    bob.LeaveRoom();
    h.Run(0.2);
    EXPECT_LT(h.GetServer().RoomBytes(), 1024u) << "bob's properties left with him";
    EXPECT_TRUE(host.InRoom());
}

TEST(ServerBudgets, ASlowJoinerGetsTheWholeReplayInOrderAndOneThatNeverReadsIsDropped) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxRoomBytes = 256 * 1024;
    config.maxPeerQueueBytes = 320 * 1024;
    config.peerSendWindowBytes = 16 * 1024;
    // A thin wire: the replay (about 200 KiB) takes several steps to get through the window.
    Harness h({30, 0, 0}, config);
    RoomClient& host = h.Create("ann", "ALPHA");
    for (int i = 0; i < 100; ++i)
        host.RaiseEvent(7, Value(ObjectArray{Value(int32_t{i}), Blob(2000)}), Cached());
    h.Run(0.5);

    RoomClient& reader = h.Online("reader");
    std::vector<int32_t> seen;
    reader.Callbacks().onEvent = [&](const ReceivedEvent& e) {
        if (const auto* items = e.payload.TryGet<ObjectArray>()) seen.push_back((*items)[0].GetOr(int32_t{-1}));
    };
    RoomClient& stuck = h.Online("stuck");
    reader.JoinRoom("ALPHA");
    stuck.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return reader.InRoom() && stuck.InRoom(); }));
    h.Freeze(stuck);  // it has its room, and from now on reads nothing

    // Live traffic keeps coming while the stuck one falls further behind.
    for (int t = 0; t < 40; ++t) {
        host.RaiseEvent(8, Blob(4000));
        h.Run(0.05);
    }
    ASSERT_TRUE(h.RunUntil([&] { return seen.size() >= 100; }));
    std::vector<int32_t> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(std::vector<int32_t>(seen.begin(), seen.begin() + 100), expected);
    EXPECT_TRUE(reader.InRoom());

    std::string log = h.ServerLog();
    EXPECT_NE(log.find("not reading ("), std::string::npos) << log;
    EXPECT_TRUE(h.RunUntil([&] { return host.CurrentRoom()->players.size() == 2; }))
        << "the stuck joiner is gone, the reader stays";
}

TEST(ServerBudgets, ManySlowPeersTogetherAreBoundedByTheNodesBudget) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxPeerQueueBytes = 1024 * 1024;  // each alone would be allowed to fall far behind
    config.peerSendWindowBytes = 32 * 1024;
    config.maxNodeQueueBytes = 256 * 1024;
    Harness h({2, 0, 0}, config);
    RoomClient& host = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    RoomClient& cid = h.Join("cid", "ALPHA");
    RoomClient& dan = h.Join("dan", "ALPHA");
    h.Freeze(bob);
    h.Freeze(cid);
    // 480 KB for each stuck peer: under its own budget, but over the node's even alone.
    for (int t = 0; t < 60; ++t) {
        host.RaiseEvent(8, Blob(8000));
        h.Run(0.02);
    }
    EXPECT_TRUE(h.RunUntil([&] { return host.CurrentRoom()->players.size() == 2; }));
    EXPECT_TRUE(dan.InRoom()) << "the reader is not the one dropped";
    EXPECT_NE(h.ServerLog().find("over their budget of 262144"), std::string::npos) << h.ServerLog();
}

}  // namespace
}  // namespace net::test
