// Names other players see: a nickname loses the characters that break a line or turn the text
// around (CR/LF, NUL, escapes, direction overrides and isolates) before anybody sees it or the log
// writes it, is never empty and never another player's; a room name holding any is refused.
#include "Harness.h"

namespace net::test {
namespace {

TEST(Names, NicknamesAreCleanedAndMadeTheSeatsOwn) {
    struct Case {
        std::string sent;
        std::string seen;
    };
    // Each joins after those above it, so a name may already be taken by one of them.
    const Case cases[] = {
        {"ann\r\nroom-server: ann is the host", "annroom-server: ann is the host"},
        {std::string("cid\0\x1b[31m", 9), "cid[31m"},
        {"bob\u202Egnp.exe", "bobgnp.exe"},  // would read "bobexe.png" in the lobby
        {"dan\u2066x\u2069\u200F\u061C", "danx"},
        {"\u00C9lodie \U0001F680", "\u00C9lodie \U0001F680"},  // letters and emoji stay
        {"\x7f\u0085\u2028\uFEFF", "Player 7"},                 // nothing left: the seat's number
        {"  \u00A0\u3000 ", "Player 8"},                           // blanks alone are no name either
        {"  eve \t  the\u00A0 brave ", "eve the brave"},
        {"HOST", "HOST 2"},  // the host's name, letter case aside
        {"Player 7", "Player 7 2"},
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(64, 'x'), std::string(62, 'x') + " 2"},  // a second one stays in bounds
    };
    Harness h;
    RoomClient& host = h.Create("host", "ALPHA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        RoomClient& joiner = h.Join(c.sent, "ALPHA");
        ASSERT_TRUE(h.RunUntil([&] { return host.GetPlayer(joiner.LocalPlayerNumber()) != nullptr; }));
        EXPECT_EQ(host.GetPlayer(joiner.LocalPlayerNumber())->nickname, c.seen);
        EXPECT_EQ(joiner.LocalPlayer()->nickname, c.seen) << "the player's own copy is the room's";
    }
    std::string log = h.ServerLog();
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_EQ(log.find("\u202E"), std::string::npos);
    EXPECT_NE(log.find("annroom-server: ann is the host"), std::string::npos);
    EXPECT_NE(log.find("room 'ALPHA': HOST 2 (player 10) joined"), std::string::npos);
}

// The server's log names a seat by the same name through its whole stay, whatever the player
// says in the hello it comes back with.
TEST(Names, TheLogNamesASeatThroughItsJoinDropRejoinAndLeave) {
    Harness h;
    RoomOptions held;
    held.playerTtlMs = 20'000;
    RoomClient& ann = h.Create("ann", "ALPHA", held);
    RoomClient& bob = h.Join("ann", "ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return bob.Rejoin().has_value(); }));
    std::optional<DisconnectCause> lost;
    bob.Callbacks().onDisconnected = [&](DisconnectCause c) { lost = c; };
    h.Network().Cut(h.HostOf(bob));
    ASSERT_TRUE(h.RunUntil([&] { return lost.has_value() && !ann.GetPlayer(2)->active; }));
    h.Network().Restore(h.HostOf(bob));
    bob.SetNickname("someone else");
    ASSERT_TRUE(bob.RejoinRoom());
    ASSERT_TRUE(h.RunUntil([&] { return bob.InRoom(); }));
    EXPECT_EQ(bob.LocalPlayer()->nickname, "ann 2");
    ASSERT_TRUE(bob.LeaveRoom());
    ASSERT_TRUE(h.RunUntil([&] { return ann.CurrentRoom()->players.size() == 1; }));
    const std::string log = h.ServerLog();
    for (const char* line : {"room 'ALPHA': ann 2 (player 2) joined (2/", "room 'ALPHA': ann 2 (player 2) dropped; its seat is held",
                             "room 'ALPHA': ann 2 (player 2) rejoined (2/", "room 'ALPHA': ann 2 (player 2) left (1/"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(Names, ANicknamePastTheLimitIsRefusedWithTheHello) {
    Harness h;
    RoomClient& c = h.NewClient();
    std::optional<DisconnectCause> cause;
    c.Callbacks().onDisconnected = [&](DisconnectCause why) { cause = why; };
    c.Connect(h.Settings(std::string(65, 'x')));
    ASSERT_TRUE(h.RunUntil([&] { return cause.has_value(); }));
    EXPECT_NE(c.State(), ClientState::ConnectedToMaster);
    EXPECT_NE(h.ServerLog().find("bad hello (field length)"), std::string::npos);
}

TEST(Names, RoomNamesWithControlOrDirectionCharactersAreRefused) {
    Harness h;
    RoomClient& ann = h.Online("ann");
    for (const std::string& name :
         {std::string("ROOM\r\n"), std::string("\u202EMOOR"), std::string("a\0b", 3), std::string("x\u2067y")}) {
        std::optional<ErrorCode> refused;
        std::string why;
        ann.Callbacks().onCreateRoomFailed = [&](ErrorCode code, const std::string& m) {
            refused = code;
            why = m;
        };
        ASSERT_TRUE(ann.CreateRoom(name, {}));
        ASSERT_TRUE(h.RunUntil([&] { return refused.has_value() || ann.InRoom(); }));
        ASSERT_TRUE(refused.has_value()) << name;
        EXPECT_EQ(*refused, ErrorCode::InvalidRequest);
        EXPECT_EQ(why, "room name holds control or direction characters");
        ASSERT_TRUE(h.RunUntil([&] { return ann.State() == ClientState::ConnectedToMaster; }));
    }
    EXPECT_TRUE(ann.CreateRoom("Élodie's room", {}));
    EXPECT_TRUE(h.RunUntil([&] { return ann.InRoom(); }));
}

}  // namespace
}  // namespace net::test
