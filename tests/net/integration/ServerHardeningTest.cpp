// A peer that sends garbage, floods, skips its hello or opens too many connections is dropped with
// a logged reason, answers before a hello never outgrow the request, and everyone else keeps playing.
#include "RawPeer.h"

namespace net::test {
namespace {

// Each case sends one kind of bad input from its own raw connection while ann and bob share a
// room. The case passes when that connection is dropped and the server log holds the expected
// reason. Ann then raises one event, and bob's count of events shows at the end that the room
// never stopped.
TEST(ServerHardening, BadPeersAreDroppedWithAReasonAndOthersPlayOn) {
    Harness h;
    RoomClient& a = h.Create("ann", "ALPHA");
    RoomClient& b = h.Join("bob", "ALPHA");
    int events = 0;
    b.Callbacks().onEvent = [&](const ReceivedEvent&) { ++events; };

    // The hello comes first so that the pings are judged as traffic from a greeted peer. Without
    // it the drop would be for a missing hello and would say nothing about flooding.
    std::vector<uint8_t> flood = Hello();
    for (int i = 0; i < 1000; ++i) {
        auto ping = Framed(PingMsg{0});
        flood.insert(flood.end(), ping.begin(), ping.end());
    }
    std::vector<uint8_t> truncated = Framed(CreateRoomMsg{"X", {}});
    truncated.resize(truncated.size() - 3);
    // The first byte is the frame's length. Lowering it by the same 3 bytes that were cut keeps
    // the frame itself intact, so the fault lies in the message inside it and the log says
    // "malformed message", not "malformed packet".
    truncated[0] -= 3;
    std::vector<uint8_t> oversized = Hello();
    std::vector<uint8_t> big(20000, 0);
    AppendFrame(oversized, big);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"random bytes", {0x07, 0xFF, 0x00, 0x13, 0x37, 0x99, 0x01, 0x02}, "malformed"},
        {"a room request before the hello", Framed(JoinLobbyMsg{}), "JoinLobby before hello"},
        {"a truncated message after the hello",
         [&] {
             auto p = Hello();
             p.insert(p.end(), truncated.begin(), truncated.end());
             return p;
         }(),
         "malformed message (truncated data)"},
        {"a frame over the message limit", oversized, "malformed packet (length over limit)"},
        {"a flood of pings", flood, "flooding"},
        {"a method name that is not UTF-8",
         [] {
             auto p = Hello();
             // The byte 0xFF can't occur anywhere in UTF-8. The rest of the call is well formed,
             // so the method name is the only ground for refusal.
             auto rpc = Framed(RpcMsg{1001, RpcTarget::All, "Ghost\xFF", {Value(ObjectArray{}), {}}});
             p.insert(p.end(), rpc.begin(), rpc.end());
             return p;
         }(),
         "malformed message (text is not UTF-8)"},
        {"a second hello",
         [] {
             auto p = Hello();
             auto again = Hello();
             p.insert(p.end(), again.begin(), again.end());
             return p;
         }(),
         "second hello"},
    };
    for (const Case& c : cases) {
        RawPeer raw(h.Network());
        PeerId p = raw.Connect(h);
        raw.Send(p, c.bytes);
        EXPECT_TRUE(raw.DroppedWithin(h, p)) << c.what;
        EXPECT_NE(h.ServerLog().find(c.logged), std::string::npos) << c.what << "\n" << h.ServerLog();
        a.RaiseEvent(1, Value(uint8_t{1}));
    }
    h.Run(0.2);
    // One event went out per case, so with seven cases bob must have counted exactly 7. A lower
    // count would mean that dropping a bad peer had cost the room an event.
    EXPECT_EQ(events, static_cast<int>(std::size(cases))) << "the room kept running";
    EXPECT_TRUE(a.InRoom());
    EXPECT_TRUE(b.InRoom());
}

TEST(ServerHardening, NoAnswerBeforeTheHelloOutgrowsTheRequest) {
    Harness h;
    RawPeer raw(h.Network());
    PeerId p = raw.Connect(h);
    // A hello with a wrong protocol version is small; the refusal would be larger, so it stays unsent.
    std::vector<uint8_t> bad = Framed(HelloMsg{99, "x", "", "", ""});
    raw.Send(p, bad);
    EXPECT_TRUE(raw.DroppedWithin(h, p));
    // The raw peer counts the bytes it received. They may equal the size of its request but not
    // exceed it, so the reason for the refusal is looked for in the server's log.
    EXPECT_LE(raw.bytesIn, bad.size());
    EXPECT_NE(h.ServerLog().find("bad hello (protocol version)"), std::string::npos);
}

TEST(ServerHardening, SilentConnectionsAreClosed) {
    Harness h;
    RawPeer raw(h.Network());
    PeerId p = raw.Connect(h);
    // At 1.5 s the connection is still inside the 2 s allowed for a hello. The further wait below
    // carries it past that limit.
    h.Run(1.5);
    // The raw peer learns of a close only when its transport is serviced, so this has to run
    // before its open flag is read.
    raw.Service(h);
    EXPECT_TRUE(raw.open[p]) << "still within the two seconds";
    EXPECT_TRUE(raw.DroppedWithin(h, p, 1));
    EXPECT_NE(h.ServerLog().find("no hello within 2 s"), std::string::npos);
}

TEST(ServerHardening, ConnectionsPerAddressAreCapped) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxPeersPerAddress = 2;
    Harness h({2, 0, 0}, config);
    RawPeer raw(h.Network());
    PeerId first = raw.Connect(h);
    PeerId second = raw.Connect(h);
    // This one goes straight to the transport, because it is expected to be dropped. The two
    // before it use up the cap of 2.
    PeerId third = *raw.transport->Connect({"server", 5056});
    EXPECT_TRUE(raw.DroppedWithin(h, third));
    h.Run(0.1);
    raw.transport->Service(h.Now(), raw);
    EXPECT_TRUE(raw.open[first]);
    EXPECT_TRUE(raw.open[second]);
    EXPECT_NE(h.ServerLog().find("more than 2 connections from one address"), std::string::npos);
}

TEST(ServerHardening, RoomCacheAndPropertyTablesAreBounded) {
    ServerConfig config = Harness::DefaultConfig();
    config.maxCachedEntriesPerRoom = 3;
    config.maxPropertiesPerTable = 2;
    Harness h({2, 0, 0}, config);
    RoomClient& a = h.Create("ann", "ALPHA");
    std::vector<std::string> errors;
    a.Callbacks().onError = [&](MsgType, ErrorCode, const std::string& m) { errors.push_back(m); };
    RaiseEventOptions cached;
    cached.caching = EventCaching::AddToRoomCache;
    // The cap is 3 entries, so the first three events are stored and the fourth gives the single
    // "room cache is full" error.
    for (int i = 0; i < 4; ++i)
        a.RaiseEvent(7, Value(i), cached);
    a.SetRoomProperties({{"A", Value(1)}, {"B", Value(2)}, {"C", Value(3)}});
    h.Run(0.2);
    EXPECT_EQ(errors, (std::vector<std::string>{"room cache is full", "too many room properties"}));
    // The update is refused as a whole. A and B alone would have fitted the limit of 2, yet
    // neither is kept once C takes the table to 3.
    EXPECT_TRUE(a.CurrentRoom()->properties.Empty());
}

}  // namespace
}  // namespace net::test
