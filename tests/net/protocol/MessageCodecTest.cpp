// Protocol messages and packet framing: round trips in both directions, payloads the server
// validates but does not build, and refusal of broken frames and messages.
#include <gtest/gtest.h>

#include "net/protocol/MessageCodec.h"

namespace net {
namespace {

// There is one overload for each direction. A message struct converts to the variant that lists
// it, so Bytes(sent) picks client or server encoding from the struct's type.
std::vector<uint8_t> Bytes(const ClientMessage& m) {
    std::vector<uint8_t> out;
    EncodeMessage(out, m);
    return out;
}
std::vector<uint8_t> Bytes(const ServerMessage& m) {
    std::vector<uint8_t> out;
    EncodeMessage(out, m);
    return out;
}

// Follows one payload along its whole way: a client encodes it, the server decodes the message but
// keeps the payload as raw bytes, those bytes go into an event, and the receiving client builds
// the value again.
TEST(MessageCodec, RaiseEventKeepsOptionsTargetsAndRawPayload) {
    RaiseEventMsg sent;
    sent.code = 9;
    sent.receivers = ReceiverGroup::All;
    sent.caching = EventCaching::AddToRoomCache;
    sent.hasTargets = true;
    // A large and a negative number are here because an encoding that only handled small positive
    // ones would pass with 3 alone.
    sent.targets = {3, 1000000, -1};
    sent.payload.value = Value(ObjectArray{Value(uint8_t{3}), Value(ByteArray{1, 2, 3}), Value(2.5)});
    std::vector<uint8_t> bytes = Bytes(sent);

    Limits limits;
    ClientMessage got;
    ASSERT_EQ(DecodeClientMessage(bytes, {limits}, got), DecodeError::None);
    const auto& ev = std::get<RaiseEventMsg>(got);
    EXPECT_EQ(ev.code, 9);
    EXPECT_EQ(ev.receivers, ReceiverGroup::All);
    EXPECT_EQ(ev.caching, EventCaching::AddToRoomCache);
    EXPECT_TRUE(ev.hasTargets);
    EXPECT_EQ(ev.targets, sent.targets);
    // The server does not build payloads; the raw bytes are exactly the encoded value.
    EXPECT_TRUE(ev.payload.value.IsNull());
    EXPECT_EQ(std::vector<uint8_t>(ev.payload.raw.begin(), ev.payload.raw.end()),
              EncodeToBytes(sent.payload.value));

    // Relayed as an event, a client builds the value back.
    EventMsg relayed{9, 3, 12.5, {Value(), ev.payload.raw}};
    std::vector<uint8_t> out = Bytes(relayed);
    ServerMessage back;
    Limits clientLimits = ClientReceiveLimits();
    ASSERT_EQ(DecodeServerMessage(out, {clientLimits}, true, back), DecodeError::None);
    const auto& e = std::get<EventMsg>(back);
    EXPECT_EQ(e.sender, 3);
    EXPECT_EQ(e.serverTime, 12.5);
    EXPECT_EQ(e.payload.value, sent.payload.value);
}

// EncodeEvent writes an event straight from an already encoded payload, without an EventMsg.
// Receivers decode both forms with the same code, so a change to the layout of EventMsg must be
// made in both encoders.
TEST(MessageCodec, FastEventEncodingMatchesTheGeneralOne) {
    std::vector<uint8_t> payload = EncodeToBytes(Value(ObjectArray{Value(uint8_t{4}), Value(0.5)}));
    std::vector<uint8_t> fast;
    EncodeEvent(fast, 9, 1234, 7.25, payload);
    EXPECT_EQ(fast, Bytes(EventMsg{9, 1234, 7.25, {Value(), payload}}));
}

// Decoding into the same ClientMessage again can find the earlier message's fields still there.
// The decoder must therefore reset what the new bytes leave out, and each pair below sends a
// fuller message first and a sparser one second.
TEST(MessageCodec, DecodingIntoAReusedMessageLeavesNothingOfTheOldOne) {
    Limits limits;
    SetRoomFlagsMsg withAll{true, false, uint8_t{5}};
    SetRoomFlagsMsg withNone{};
    SetPlayerPropertiesMsg big{2, {{"Hi", Value(true)}, {"De", Value(true)}}};
    SetPlayerPropertiesMsg small{3, {{"Sc", Value(uint8_t{1})}}};
    ClientMessage reused;
    ASSERT_EQ(DecodeClientMessage(Bytes(withAll), {limits}, reused), DecodeError::None);
    ASSERT_EQ(DecodeClientMessage(Bytes(withNone), {limits}, reused), DecodeError::None);
    const auto& flags = std::get<SetRoomFlagsMsg>(reused);
    // The first message set maxPlayers to 5 and the second carries no flags, so a value found here
    // could only be left over from the first.
    EXPECT_FALSE(flags.open || flags.visible || flags.maxPlayers);
    ASSERT_EQ(DecodeClientMessage(Bytes(big), {limits}, reused), DecodeError::None);
    ASSERT_EQ(DecodeClientMessage(Bytes(small), {limits}, reused), DecodeError::None);
    // The second table shares no key with the first. If decoding added to the old table instead of
    // replacing it, Hi and De would still be there beside Sc.
    EXPECT_EQ(std::get<SetPlayerPropertiesMsg>(reused).properties, small.properties);
}

TEST(MessageCodec, JoinedRoomRoundTrips) {
    JoinedRoomMsg m;
    m.name = "ALPHA";
    m.localNumber = 2;
    m.hostNumber = 1;
    m.options.maxPlayers = 10;
    m.options.lobbyKeys = {"TT", "TI", "TC"};
    m.options.customProperties.Set("TT", Value(uint8_t{3}));
    // The two players are filled in opposite ways, one with properties and no user id, the other
    // with a user id and no properties. An empty field that was skipped or read out of step would
    // shift what follows it.
    m.players = {{1, "ann", "", PropertyTable{{"De", Value(false)}}}, {2, "bob", "u2", {}}};
    m.serverTime = 99.25;
    Limits limits = ClientReceiveLimits();
    ServerMessage got;
    ASSERT_EQ(DecodeServerMessage(Bytes(m), {limits}, true, got), DecodeError::None);
    const auto& j = std::get<JoinedRoomMsg>(got);
    EXPECT_EQ(j.name, "ALPHA");
    EXPECT_EQ(j.options.lobbyKeys, m.options.lobbyKeys);
    EXPECT_EQ(j.options.customProperties, m.options.customProperties);
    ASSERT_EQ(j.players.size(), 2u);
    EXPECT_EQ(j.players[1].userId, "u2");
    EXPECT_EQ(j.players[0].properties, m.players[0].properties);
}

// The host-only keys ride after the room options only when a room asks for them, so a CreateRoom
// without them keeps its old bytes and an old sender's message still reads.
TEST(MessageCodec, HostOnlyPlayerKeysAreATrailingPartOfCreateRoom) {
    Limits limits;
    CreateRoomMsg plain{"ALPHA", {}};
    CreateRoomMsg guarded = plain;
    guarded.options.hostOnlyPlayerKeys = {"Hi", "De", "Sc"};
    std::vector<uint8_t> plainBytes = Bytes(plain), guardedBytes = Bytes(guarded);
    // One byte for the count and 1 + 2 bytes for each of the three keys make 1 + 3 * 3 = 10.
    ASSERT_EQ(guardedBytes.size(), plainBytes.size() + 10);  // count, then three 2-letter strings
    EXPECT_TRUE(std::equal(plainBytes.begin(), plainBytes.end(), guardedBytes.begin()));
    for (const auto* bytes : {&plainBytes, &guardedBytes}) {
        // The target starts out holding another room's name and a stale key. The plain message
        // ends before the key list, so the decoder has to clear the list itself when that trailing
        // part is absent.
        ClientMessage out = CreateRoomMsg{"OLD", {}};
        std::get<CreateRoomMsg>(out).options.hostOnlyPlayerKeys = {"stale"};
        ASSERT_EQ(DecodeClientMessage(*bytes, {limits}, out), DecodeError::None);
        EXPECT_EQ(std::get<CreateRoomMsg>(out).options.hostOnlyPlayerKeys,
                  bytes == &plainBytes ? std::vector<std::string>{} : guarded.options.hostOnlyPlayerKeys);
    }
    // One key more than the limit. The encoder writes the list regardless, and it is the decoder
    // that refuses it.
    CreateRoomMsg tooMany = plain;
    tooMany.options.hostOnlyPlayerKeys.assign(kMaxHostOnlyKeys + 1, "K");
    ClientMessage out;
    EXPECT_EQ(DecodeClientMessage(Bytes(tooMany), {limits}, out), DecodeError::TooLong);
}

TEST(MessageCodec, BrokenMessagesAreRefused) {
    Limits limits;
    RpcMsg rpc{1001, RpcTarget::AllBuffered, "GhostState", {Value(ObjectArray{}), {}}};
    std::vector<uint8_t> good = Bytes(rpc);
    // Tries every proper prefix, from no bytes at all to one byte short. None may pass as a
    // complete message, wherever the cut falls.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        ClientMessage out;
        EXPECT_NE(DecodeClientMessage(cut, {limits}, out), DecodeError::None) << "length " << n;
    }
    std::vector<uint8_t> badTarget = good;
    // View id 1001 becomes 2002 in zigzag form, which is too big for the 7 bits of a single varint
    // byte, so it takes two. That puts the target at index 3. A view id below 64 would take one
    // byte and move it.
    badTarget[3] = 9;  // type, zigzag view id (2 bytes), target
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> serverType = Bytes(ServerMessage(PongMsg{}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeError expected;
    };
    // Each input has one fault, so the exact error can be checked and not just the refusal. The
    // target list ends right after its count and still gives TooLong, not Truncated, which shows
    // that the count is held against the limit before any target is read.
    const Case cases[] = {
        {"unknown type", {200}, DecodeError::UnknownType},
        {"server message sent to the server", serverType, DecodeError::UnknownType},
        {"rpc target out of range", badTarget, DecodeError::BadField},
        {"trailing bytes", trailing, DecodeError::TrailingBytes},
        {"too many targets", {10, 1, 0, 0, 1, 0xFF, 0x07}, DecodeError::TooLong},
        {"method name that is not UTF-8", [&] {
             auto b = Bytes(RpcMsg{1001, RpcTarget::All, "Ghost\xC0\xAF", {Value(ObjectArray{}), {}}});
             return b;
         }(), DecodeError::BadText},
        {"nickname that is not UTF-8", Bytes(HelloMsg{kProtocolVersion, "crewfall", "1", "\xED\xA0\x80", ""}),
         DecodeError::BadText},
    };
    for (const Case& c : cases) {
        ClientMessage out;
        EXPECT_EQ(DecodeClientMessage(c.bytes, {limits}, out), c.expected) << c.what;
    }
}

// Two messages share one packet, each behind its own length. ForEachFrame hands the callback the
// bytes of one message at a time, in order and without that length, so they can go straight to the
// decoder. The callback returns true to go on.
TEST(MessageCodec, FramesSplitAndBadFramesStop) {
    std::vector<uint8_t> packet;
    AppendFrame(packet, Bytes(ClientMessage(PingMsg{1.0})));
    AppendFrame(packet, Bytes(ClientMessage(LeaveRoomMsg{})));
    std::vector<MsgType> seen;
    Limits limits;
    ASSERT_EQ(ForEachFrame(packet, 64,
                           [&](std::span<const uint8_t> f) {
                               ClientMessage m;
                               EXPECT_EQ(DecodeClientMessage(f, {limits}, m), DecodeError::None);
                               seen.push_back(TypeOf(m));
                               return true;
                           }),
              DecodeError::None);
    EXPECT_EQ(seen, (std::vector<MsgType>{MsgType::Ping, MsgType::LeaveRoom}));

    auto noop = [](std::span<const uint8_t>) { return true; };
    // An empty packet is an error and not a packet of zero frames, so a caller can count on at
    // least one frame after success.
    EXPECT_EQ(ForEachFrame({}, 64, noop), DecodeError::Truncated);
    // The limit below is 64. 0x41 is a length of 65, one too many, and it is refused as TooLong
    // although its data is missing as well, so the limit is checked first. The last one announces
    // 5 bytes and brings only 1.
    const std::vector<uint8_t> zeroLength{0x00}, overLimit{0x41, 0x00}, cutShort{0x05, 0x02};
    EXPECT_EQ(ForEachFrame(zeroLength, 64, noop), DecodeError::BadField);
    EXPECT_EQ(ForEachFrame(overLimit, 64, noop), DecodeError::TooLong);
    EXPECT_EQ(ForEachFrame(cutShort, 64, noop), DecodeError::Truncated);
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// The rejoin messages' bytes, as docs/protocol.md lists their fields.
TEST(MessageCodec, RejoinMessagesHaveTheirDocumentedBytes) {
    std::vector<uint8_t> rejoin;
    // The message type comes first, each string has its length in front, and the player number is
    // zigzag coded, so 3 is written as 6.
    EncodeMessage(rejoin, ClientMessage(RejoinRoomMsg{"R", 3, "ab"}));
    EXPECT_EQ(rejoin, (std::vector<uint8_t>{19, 1, 'R', 6 /* zigzag 3 */, 2, 'a', 'b'}));
    std::vector<uint8_t> activity;
    EncodeMessage(activity, ServerMessage(PlayerActivityMsg{3, false, 1}));
    // Player number 3 and host number 1 appear as 6 and 2 in zigzag form, with the false flag as 0
    // between them.
    EXPECT_EQ(activity, (std::vector<uint8_t>{83, 6, 0, 2}));
    std::vector<uint8_t> ticket;
    EncodeMessage(ticket, ServerMessage(RejoinTicketMsg{"ff"}));
    EXPECT_EQ(ticket, (std::vector<uint8_t>{82, 2, 'f', 'f'}));

    Limits limits = ClientReceiveLimits();
    ServerMessage back;
    // Reads back the pinned bytes themselves, so the decoder is held to the same layout as the
    // encoder. The last byte, 2, must come out as host 1.
    ASSERT_EQ(DecodeServerMessage(activity, {limits}, true, back), DecodeError::None);
    ASSERT_TRUE(std::holds_alternative<PlayerActivityMsg>(back));
    EXPECT_EQ(std::get<PlayerActivityMsg>(back).host, 1);
    ClientMessage request;
    ASSERT_EQ(DecodeClientMessage(rejoin, {limits}, request), DecodeError::None);
    EXPECT_EQ(std::get<RejoinRoomMsg>(request).ticket, "ab");
}

// The host's kick and ban, and a join-random that leaves rooms out: the bytes docs/protocol.md
// lists, a join-random without rooms to leave out as it always was, and an empty list written
// out refused (it would be bytes that mean nothing).
TEST(MessageCodec, ModerationMessagesAndJoinRandomsSkipListHaveTheirDocumentedBytes) {
    EXPECT_EQ(Bytes(RemovePlayerMsg{3, true}), (std::vector<uint8_t>{20, 6, 1}));
    EXPECT_EQ(Bytes(RemovedFromRoomMsg{false, "go"}), (std::vector<uint8_t>{85, 0, 2, 'g', 'o'}));
    EXPECT_EQ(Bytes(JoinRandomRoomMsg{}), (std::vector<uint8_t>{8}));
    const std::vector<uint8_t> skipping = Bytes(JoinRandomRoomMsg{{"AB"}});
    EXPECT_EQ(skipping, (std::vector<uint8_t>{8, 1, 2, 'A', 'B'}));
    Limits limits;
    ClientMessage got;
    ASSERT_EQ(DecodeClientMessage(skipping, {limits}, got), DecodeError::None);
    EXPECT_EQ(std::get<JoinRandomRoomMsg>(got).skip, (std::vector<std::string>{"AB"}));
    EXPECT_EQ(DecodeClientMessage(std::vector<uint8_t>{8, 0}, {limits}, got), DecodeError::TrailingBytes);
}

}  // namespace
}  // namespace net
