// Reading match recordings: a good file reads back record by record; anything else is refused
// with what is wrong and where, never read past its end.
#include <gtest/gtest.h>

#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"

namespace net {
namespace {

// Builds a recording in memory from already encoded messages. The source is fixed at "room R", so
// the header has the same length in every test and the first record starts at byte 13, the offset
// the error texts below expect.
std::vector<uint8_t> Recording(std::initializer_list<std::vector<uint8_t>> messages) {
    std::vector<uint8_t> out;
    EncodeReplayHeader(out, "room R");
    // The time is raised before each append, so the first record is stamped 0.5 and the second
    // 1.0.
    double at = 0;
    for (const auto& m : messages)
        AppendReplayRecord(out, at += 0.5, m);
    return out;
}

std::vector<uint8_t> Message(const ServerMessage& m) {
    std::vector<uint8_t> out;
    EncodeMessage(out, m);
    return out;
}

TEST(ReplayFile, ReadsBackWhatWasWritten) {
    std::vector<uint8_t> left = Message(PlayerLeftMsg{2, 1});
    std::vector<uint8_t> bytes = Recording({Message(DestroyedMsg{2001}), left});
    std::string error;
    std::optional<Replay> replay = ParseReplay(bytes, error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->source, "room R");
    ASSERT_EQ(replay->records.size(), 2u);
    EXPECT_EQ(replay->records[1].at, 1.0);
    EXPECT_EQ(replay->records[1].message, left);
}

// Each case damages a good recording in one place. The error must name the fault and, for a bad
// record, its number and byte offset.
TEST(ReplayFile, BadFilesAreRefusedWithWhatAndWhere) {
    std::vector<uint8_t> good = Recording({Message(DestroyedMsg{2001})});
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> newerFormat = good;
    // Byte 4 comes right after the four letters "CFRP" and holds the format number.
    newerFormat[4] = 2;
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    // The record itself is well formed and holds a client's ping. It is refused because a
    // recording may contain only what a server sends.
    std::vector<uint8_t> clientMessage =
        Recording({{static_cast<uint8_t>(MsgType::Ping), 0, 0, 0, 0, 0, 0, 0, 0}});
    std::vector<uint8_t> empty = Recording({});
    // Eight bytes of time and then a length of zero. Nothing is missing from the data, but a
    // record without a message is still refused.
    empty.insert(empty.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0x00});  // a record of length 0
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"not a recording", wrongMagic, "not a match recording (it does not start with \"CFRP\")"},
        {"a newer format", newerFormat, "recording format 2 is not one this game reads (it reads 1)"},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 6),
         "the recording's header is cut short"},
        {"last record cut", cut, "record 1 at byte 13 is cut short or too long"},
        {"not a server message", clientMessage, "record 1 at byte 13 is not a room message"},
        {"an empty record", empty, "record 1 at byte 13 is cut short or too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseReplay(c.bytes, error));
        // Only the start of the error is compared, so text after the expected part does not fail
        // the test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace net
