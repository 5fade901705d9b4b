// Reading match recordings: a good file reads back record by record; anything else is refused
// with what is wrong and where, never read past its end.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"
#include "net/protocol/ReplayReader.h"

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

TEST(ReplayFile, BadFilesAreRefusedWithWhatAndWhere) {
    std::vector<uint8_t> good = Recording({Message(DestroyedMsg{2001})});
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> newerFormat = good;
    newerFormat[4] = 2;
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> clientMessage =
        Recording({{static_cast<uint8_t>(MsgType::Ping), 0, 0, 0, 0, 0, 0, 0, 0}});
    std::vector<uint8_t> empty = Recording({});
    empty.insert(empty.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0x00});  // a record of length 0
    // Times and positions that are not numbers, with the record's place.
    const std::vector<uint8_t> destroyed = Message(DestroyedMsg{2001});
    auto timed = [&](double at) {
        std::vector<uint8_t> out = Recording({destroyed});
        AppendReplayRecord(out, at, destroyed);
        return out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EventMsg kill;
    kill.code = 5;
    kill.payload.value = Value(ObjectArray{Value(uint8_t{2}), Value(Vector3{1.f, nan, 0.f})});
    EventMsg lateEvent;
    lateEvent.serverTime = -inf;
    InstantiatedMsg created;
    created.templateName = "CrewmatePlayer";
    created.position = {0.f, 0.f, static_cast<float>(inf)};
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
        {"a NaN time", timed(std::nan("")), "record 2 at byte 25 has a time that is not a finite number (nan)"},
        {"an infinite time", timed(inf), "record 2 at byte 25 has a time that is not a finite number (inf)"},
        {"a NaN position in an event", Recording({Message(kill)}),
         "record 1 at byte 13 holds a position that is not a finite number"},
        {"an event sent at minus infinity", Recording({Message(lateEvent)}),
         "record 1 at byte 13 holds a time that is not a finite number"},
        {"a character created at infinity", Recording({Message(created)}),
         "record 1 at byte 13 holds a position that is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseReplay(c.bytes, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The fault of a 1 GiB file is found where it is: the file (sparse, nothing written past its
// first bytes) holds a header and a record of length 0 at byte 18, and the reader takes no more
// than its first chunk of it.
TEST(ReplayFile, AHugeDamagedFileIsRefusedAtItsFaultAfterReadingItsFirstChunk) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("crewfall-huge-" + std::to_string(::getpid()) + ".cfr");
    std::vector<uint8_t> head;
    EncodeReplayHeader(head, "abc");
    AppendReplayRecord(head, 1.0, {});  // the length byte, 0, lands at byte 18
    ASSERT_EQ(head.size(), 19u);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    fs::resize_file(path, std::uintmax_t{1} << 30);
    ASSERT_EQ(fs::file_size(path), std::uintmax_t{1} << 30);

    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    size_t taken = 0;
    ReplayReader reader([&](std::span<uint8_t> out) {
        const size_t n = std::fread(out.data(), 1, out.size(), f);
        taken += n;
        return n;
    });
    std::string error;
    ASSERT_TRUE(reader.ReadHeader(error)) << error;
    ReplayRecord record;
    EXPECT_EQ(reader.Read(record, error), ReplayReader::Next::Refused);
    std::fclose(f);
    EXPECT_EQ(error, "record 1 at byte 10 is cut short or too long");
    EXPECT_LE(taken, size_t{64 * 1024});
    EXPECT_LE(reader.BufferCapacity(), size_t{64 * 1024});
    // The whole-file reader refuses it the same way.
    EXPECT_FALSE(ReadReplayFile(path.string(), error));
    EXPECT_NE(error.find("record 1 at byte 10 is cut short or too long"), std::string::npos) << error;
    fs::remove(path);
}

// A 1 GiB recording made on the fly (records of about 1 MiB, the longest a message may be, and a
// NaN time at the very end) goes through a reader that holds one record at a time.
TEST(ReplayFile, AGibibyteStreamIsReadInOneRecordsMemory) {
    EventMsg big;
    big.code = 9;
    ObjectArray pieces(16, Value(ByteArray(64000, 0x5A)));  // a client's array limit each
    big.payload.value = Value(std::move(pieces));
    std::vector<uint8_t> one;
    AppendReplayRecord(one, 2.0, Message(big));
    std::vector<uint8_t> header, last;
    EncodeReplayHeader(header, "room R");
    AppendReplayRecord(last, std::nan(""), Message(DestroyedMsg{2001}));
    const size_t records = (size_t{1} << 30) / one.size() + 1;
    // Header, `records` big records, then the bad one, handed out in whatever pieces are asked for.
    size_t at = 0;
    const size_t total = header.size() + records * one.size() + last.size();
    ReplayReader reader([&](std::span<uint8_t> out) {
        size_t n = 0;
        while (n < out.size() && at < total) {
            const uint8_t* from;
            size_t left;
            if (at < header.size()) {
                from = header.data() + at;
                left = header.size() - at;
            } else if (at < total - last.size()) {
                const size_t in = (at - header.size()) % one.size();
                from = one.data() + in;
                left = one.size() - in;
            } else {
                from = last.data() + (at - (total - last.size()));
                left = total - at;
            }
            const size_t k = std::min(left, out.size() - n);
            std::memcpy(out.data() + n, from, k);
            n += k;
            at += k;
        }
        return n;
    });
    ASSERT_GE(total, size_t{1} << 30);
    std::string error;
    ASSERT_TRUE(reader.ReadHeader(error)) << error;
    ReplayRecord record;
    ReplayReader::Next next;
    while ((next = reader.Read(record, error)) == ReplayReader::Next::Record) {
    }
    EXPECT_EQ(next, ReplayReader::Next::Refused) << error;
    EXPECT_EQ(reader.RecordsRead(), records);
    EXPECT_EQ(error.rfind(fmt::format("record {} at byte {} has a time that is not a finite number (nan)",
                                      records + 1, total - last.size()),
                          0),
              0u)
        << error;
    EXPECT_LE(reader.BufferCapacity(), one.size() + 64 * 1024);
}

}  // namespace
}  // namespace net
