// Room and player properties with their write rights, the lobby listing with listed properties,
// version isolation and every join failure with its message.
#include "Harness.h"

namespace net::test {
namespace {

// Drives several clients against one server and checks what they may write, what the lobby shows
// and how joins fail. Each test builds its own Harness, issues requests through a client, then
// advances time with Run or RunUntil so that requests and answers can travel before anything is
// read back. Results come from the clients' own copies of rooms, players and the room list, and
// from locals filled by callbacks, which must be set before the request whose answer they catch.
// Players are numbered in join order, so in the property tests ann is 1, bob 2 and cid 3.
TEST(Properties, HostWritesRoomAndAnyPlayerOthersOnlyThemselves) {
    Harness h;
    RoomClient& host = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    RoomClient& cid = h.Join("cid", "ALPHA");
    std::vector<PropertyTable> roomUpdatesAtCid;
    cid.Callbacks().onRoomPropertiesUpdate = [&](const PropertyTable& t) { roomUpdatesAtCid.push_back(t); };
    std::vector<std::pair<MsgType, ErrorCode>> bobErrors;
    bob.Callbacks().onError = [&](MsgType op, ErrorCode code, const std::string&) {
        bobErrors.emplace_back(op, code);
    };

    // Both keys go in one call, so cid must get one update for the pair; bob's refused write adds
    // none, which is why the count below is 1 and TT stays 4 rather than 9.
    host.SetRoomProperties({{"TT", Value(uint8_t{4})}, {"MS", Value(12.5)}});
    bob.SetRoomProperties({{"TT", Value(uint8_t{9})}});                             // refused: not the host
    bob.SetPlayerProperties(2, {{"De", Value(false)}, {"Sc", Value(uint8_t{0})}});  // its own: fine
    bob.SetPlayerProperties(3, {{"De", Value(true)}});                              // refused: someone else's
    host.SetPlayerProperties(3, {{"Hi", Value(true)}});                             // the host may
    h.Run(0.2);

    EXPECT_EQ(*cid.CurrentRoom()->properties.Find("TT"), Value(uint8_t{4}));
    EXPECT_EQ(*bob.CurrentRoom()->properties.Find("MS"), Value(12.5));
    ASSERT_EQ(roomUpdatesAtCid.size(), 1u);
    EXPECT_EQ(*host.GetPlayer(2)->properties.Find("Sc"), Value(uint8_t{0}));
    EXPECT_EQ(*bob.GetPlayer(3)->properties.Find("Hi"), Value(true));
    // The refused write must leave no trace even at the player it was aimed at: De is absent, not
    // false.
    EXPECT_EQ(cid.GetPlayer(3)->properties.Find("De"), nullptr);
    EXPECT_EQ(bobErrors, (std::vector<std::pair<MsgType, ErrorCode>>{
                             {MsgType::SetRoomProperties, ErrorCode::NotAllowed},
                             {MsgType::SetPlayerProperties, ErrorCode::NotAllowed}}));
    std::string log = h.ServerLog();
    EXPECT_NE(log.find("only the host writes room properties"), std::string::npos);
    EXPECT_NE(log.find("player 2 may not write the properties of player 3"), std::string::npos);

    // A null value removes a key; a late joiner sees the current tables.
    host.SetRoomProperties({{"MS", Value()}});
    // The removal needs time to reach the server before dan joins. The comparison covers his whole
    // table, so an MS key left behind with a null value would fail it.
    h.Run(0.1);
    RoomClient& dan = h.Join("dan", "ALPHA");
    EXPECT_EQ(dan.CurrentRoom()->properties, (PropertyTable{{"TT", Value(uint8_t{4})}}));
    EXPECT_EQ(*dan.GetPlayer(3)->properties.Find("Hi"), Value(true));
}

// A room that names host-only player keys: a guest publishes its own starting facts once, and
// from then on only the host changes them, on anyone; other keys keep the ordinary rule.
TEST(Properties, HostOnlyPlayerKeysAcceptAPlayersFirstWriteOnItselfOnly) {
    Harness h;
    RoomOptions options;
    options.hostOnlyPlayerKeys = {"Hi", "De", "Sc"};
    RoomClient& host = h.Create("ann", "ALPHA", options);
    RoomClient& bob = h.Join("bob", "ALPHA");
    RoomClient& cid = h.Join("cid", "ALPHA");
    std::vector<std::string> bobErrors;
    bob.Callbacks().onError = [&](MsgType op, ErrorCode code, const std::string& m) {
        EXPECT_EQ(op, MsgType::SetPlayerProperties);
        EXPECT_EQ(code, ErrorCode::NotAllowed);
        bobErrors.push_back(m);
    };
    // One write and its expected outcome. The steps share one room and run in order, so a row's
    // verdict depends on those before it: bob's Sc passes because it is still unset, and cid's Sc
    // fails because the host has just set it to 4.
    struct Step {
        const char* what;
        RoomClient* writer;
        int32_t target;
        PropertyTable changes;
        bool accepted;
    };
    const Step steps[] = {
        {"bob's starting facts", &bob, 2, {{"Hi", Value(false)}, {"De", Value(false)}}, true},
        {"bob's own first score, later", &bob, 2, {{"Sc", Value(uint8_t{0})}}, true},
        {"bob reviving himself", &bob, 2, {{"De", Value(true)}}, false},
        {"bob removing his own fact", &bob, 2, {{"Hi", Value()}}, false},
        {"bob writing cid's facts, unset", &bob, 3, {{"De", Value(true)}}, false},
        {"bob's other keys, as often as he likes", &bob, 2, {{"X", Value(int32_t{1})}}, true},
        {"again", &bob, 2, {{"X", Value(int32_t{2})}}, true},
        {"a mixed write with one refused key is refused whole", &bob, 2,
         {{"X", Value(int32_t{3})}, {"Sc", Value(uint8_t{9})}}, false},
        {"the host kills bob", &host, 2, {{"De", Value(true)}}, true},
        {"the host writes cid's facts first", &host, 3, {{"Sc", Value(uint8_t{4})}}, true},
        {"then cid may not", &cid, 3, {{"Sc", Value(uint8_t{5})}}, false},
        {"the host writes its own", &host, 1, {{"Hi", Value(true)}}, true},
    };
    std::vector<std::string> expectedErrors;
    for (const Step& s : steps) {
        s.writer->SetPlayerProperties(s.target, s.changes);
        h.Run(0.1);
        for (const auto& [key, value] : s.changes.Entries()) {
            // Read from the host's copy, whoever wrote, so a value that changed only at the writer
            // does not count as accepted.
            const Value* seen = host.GetPlayer(s.target)->properties.Find(key);
            // An accepted null must remove the key and an accepted value must show up. A refused
            // null must leave the key in place. A refused value may find the key absent, as with
            // cid's De, or holding something else: the mixed write offers X 3 and Sc 9 while the
            // host still sees 2 and 0. A new refused step must therefore offer values that differ
            // from the current ones.
            if (s.accepted) {
                EXPECT_TRUE(value.IsNull() ? seen == nullptr : seen && *seen == value) << s.what;
            } else if (value.IsNull()) {
                EXPECT_NE(seen, nullptr) << s.what;
            } else if (seen) {
                EXPECT_FALSE(*seen == value) << s.what;
            }
        }
    }
    // Bob is refused four times: reviving himself, removing Hi, writing cid's De and the mixed
    // write. The fifth refusal in the table is cid's and goes to cid's own callback.
    EXPECT_EQ(bobErrors.size(), 4u);
    EXPECT_EQ(bobErrors.front(), "only the host writes De of player 2");
    EXPECT_EQ(*cid.GetPlayer(2)->properties.Find("De"), Value(true));
    EXPECT_EQ(*cid.GetPlayer(2)->properties.Find("X"), Value(int32_t{2}));
    EXPECT_EQ(*bob.GetPlayer(3)->properties.Find("Sc"), Value(uint8_t{4}));

    // Without the option the old rule stands: a player writes its own keys freely.
    RoomClient& dan = h.Create("dan", "BRAVO");
    dan.SetPlayerProperties(1, {{"De", Value(false)}});
    dan.SetPlayerProperties(1, {{"De", Value(true)}});
    h.Run(0.1);
    EXPECT_EQ(*dan.GetPlayer(1)->properties.Find("De"), Value(true));
}

TEST(Lobby, ListsRoomsWithTheirListedPropertiesAndFlags) {
    Harness h;
    RoomClient& watcher = h.Online("watcher");
    std::vector<RoomListEntry> updates;
    watcher.Callbacks().onRoomListUpdate = [&](const std::vector<RoomListEntry>& changed) {
        updates.insert(updates.end(), changed.begin(), changed.end());
    };
    watcher.JoinLobby();
    h.Run(0.1);
    EXPECT_TRUE(watcher.InLobby());

    RoomOptions options;
    options.maxPlayers = 10;
    // TI and TC are listed but have no value yet, while CI has a value but is not listed, so the
    // first entry carries TT alone.
    options.lobbyKeys = {"TT", "TI", "TC"};
    options.customProperties = {{"TT", Value(uint8_t{1})}, {"CI", Value(ByteArray{})}};
    RoomClient& host = h.Create("ann", "ALPHA", options);
    ASSERT_TRUE(h.RunUntil([&] { return watcher.RoomList().count("ALPHA"); }));
    const RoomListEntry& listed = watcher.RoomList().at("ALPHA");
    EXPECT_EQ(listed.playerCount, 1);
    EXPECT_EQ(listed.maxPlayers, 10);
    EXPECT_EQ(listed.properties, (PropertyTable{{"TT", Value(uint8_t{1})}})) << "unlisted keys stay out";

    h.Join("bob", "ALPHA");
    host.SetRoomProperties({{"TI", Value(uint8_t{2})}, {"HS", Value(ByteArray{1})}});
    // The new player and the new property may arrive in separate updates, so the wait asks for
    // both and looks the entry up afresh on each poll.
    ASSERT_TRUE(h.RunUntil([&] {
        const RoomListEntry& e = watcher.RoomList().at("ALPHA");
        return e.playerCount == 2 && e.properties.Contains("TI");
    }));
    EXPECT_FALSE(watcher.RoomList().at("ALPHA").properties.Contains("HS"));

    // Closing and hiding the room (the game's lock) takes it off the list.
    updates.clear();
    host.SetRoomOpen(false);
    host.SetRoomVisible(false);
    ASSERT_TRUE(h.RunUntil([&] { return watcher.RoomList().empty(); }));
    ASSERT_FALSE(updates.empty());
    // Closing may produce an update of its own before hiding does, so only the last one has to be
    // the removal.
    EXPECT_TRUE(updates.back().removed);
    EXPECT_FALSE(host.CurrentRoom()->open);
}

TEST(Lobby, VersionsNeverMeet) {
    Harness h;
    h.Create("old", "ALPHA");
    RoomClient& newer = h.Online("new", "2");
    newer.JoinLobby();
    // Gives a room list time to arrive; without the wait the list would be empty whatever the
    // server sent.
    h.Run(0.2);
    EXPECT_TRUE(newer.RoomList().empty());
    // The zero value stands for no answer yet, and the waits below end when a callback replaces
    // it.
    ErrorCode joinCode{}, randomCode{};
    newer.Callbacks().onJoinRoomFailed = [&](ErrorCode c, const std::string&) { joinCode = c; };
    newer.Callbacks().onJoinRandomFailed = [&](ErrorCode c, const std::string&) { randomCode = c; };
    newer.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return joinCode != ErrorCode{}; }));
    // Joining by name tells the caller that the version differs, while the random join below
    // treats the same room as no match.
    EXPECT_EQ(joinCode, ErrorCode::VersionMismatch);
    newer.JoinRandomRoom();
    ASSERT_TRUE(h.RunUntil([&] { return randomCode != ErrorCode{}; }));
    EXPECT_EQ(randomCode, ErrorCode::NoMatchFound);
}

TEST(Lobby, EveryJoinFailureHasItsCodeAndMessage) {
    Harness h;
    RoomOptions two;
    two.maxPlayers = 2;
    RoomClient& full = h.Create("ann", "FULL", two);
    h.Join("bob", "FULL");
    RoomClient& closed = h.Create("cid", "SHUT");
    closed.SetRoomOpen(false);
    h.Run(0.1);
    (void)full;

    struct Case {
        const char* what;
        std::function<void(RoomClient&)> attempt;
        ErrorCode code;
        const char* message;
    };
    // The random join finds nothing only because FULL has both its places taken and SHUT is
    // closed; another open room in the setup would break that case.
    const Case cases[] = {
        {"full", [](RoomClient& c) { c.JoinRoom("FULL"); }, ErrorCode::RoomFull, "Game full"},
        {"closed", [](RoomClient& c) { c.JoinRoom("SHUT"); }, ErrorCode::RoomClosed, "Game closed"},
        {"not found", [](RoomClient& c) { c.JoinRoom("NOPE"); }, ErrorCode::RoomNotFound,
         "Game does not exist"},
        {"no match", [](RoomClient& c) { c.JoinRandomRoom(); }, ErrorCode::NoMatchFound, "No match found"},
        {"name taken", [](RoomClient& c) { c.CreateRoom("FULL", {}); }, ErrorCode::RoomNameTaken,
         "A game with this name already exists"},
    };
    RoomClient& asker = h.Online("dan");
    for (const Case& c : cases) {
        std::optional<std::pair<ErrorCode, std::string>> failure;
        // One recorder serves all three failure callbacks because each attempt reports through a
        // different one. It refers to this round's failure, so it is installed anew for every
        // case.
        auto record = [&](ErrorCode code, const std::string& m) { failure.emplace(code, m); };
        asker.Callbacks().onJoinRoomFailed = record;
        asker.Callbacks().onJoinRandomFailed = record;
        asker.Callbacks().onCreateRoomFailed = record;
        c.attempt(asker);
        ASSERT_TRUE(h.RunUntil([&] { return failure.has_value(); })) << c.what;
        EXPECT_EQ(failure->first, c.code) << c.what;
        EXPECT_EQ(failure->second, c.message) << c.what;
        // The same client makes every attempt, so it must be back on the master before the next
        // one starts.
        ASSERT_TRUE(h.RunUntil([&] { return asker.State() == ClientState::ConnectedToMaster; })) << c.what;
    }
}

}  // namespace
}  // namespace net::test
