// The save file's bytes: entry layout, the 256-byte blob rule, key order, and the reader's
// answers to corrupt and truncated files, and the copies a damaged file leaves.
#include <gtest/gtest.h>

#include "SaveTestSupport.h"
#include "fuzz/SaveFileFuzzBody.h"
#include "game/saving/SaveFileFormat.h"
#include "game/saving/SaveFileRecovery.h"
#include "game/saving/SaveableValues.h"
#include "game/saving/SavingInternal.h"

using namespace Kelvane::Saving;
using savetest::Append;
using savetest::Entry;
using savetest::LE32;

namespace {

// Each test gets its own world whose persistent data folder holds company.dat. Tests reach that
// file through a SaverInterface, through the SavingInternal functions or as raw bytes, while the
// codec tests stay in memory and compare EncodeSaveFile, ParseSaveFile and SalvageSaveFile with
// bytes built by hand.
class SaveFileFormatTest : public ::testing::Test {
protected:
    SaveFileFormatTest()
        : world(savetest::TempWorldOptions("format")),
          path(world.GetPaths().persistentDataPath + "/company.dat") {}
    // Must stay declared above path: members are initialised in declaration order, and path is
    // built from the world's folders.
    engine::World world;
    std::string path;
};

TEST_F(SaveFileFormatTest, DateEntryIsKeyLengthThenTheWholeBuffer) {
    SaverInterface saver(path);
    SaveableLong date("UD", 0x0102030405060708LL);
    ASSERT_TRUE(date.Save(saver));
    ASSERT_TRUE(saver.Save());
    // One length byte (2), the key, then the blob length 256 as little-endian 00 01 00 00. The
    // value follows, also low byte first, so 0x0102030405060708 starts with 08.
    savetest::Bytes expected = {0x02, 'U',  'D',  0x00, 0x01, 0x00, 0x00, 0x08,
                                0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    // The blob length counts the whole buffer, not the 8 bytes used, so the file is 3 + 4 + 256 =
    // 263 bytes with zeros after the value.
    expected.resize(3 + 4 + 256, 0);
    EXPECT_EQ(savetest::ReadFile(path), expected);
}

TEST_F(SaveFileFormatTest, BlobsGrowFrom256ToTwiceOrWhatIsNeeded) {
    struct Case {
        const char* what;
        Bytes blob;
        size_t size;
    };
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns void and this lambda
    // returns the blob.
    auto blobOf = [](auto value) {
        Bytes b;
        EXPECT_TRUE(value.Serialize(b));
        return b;
    };
    // A write that doesn't fit grows the buffer to the larger of twice its size and the bytes
    // needed. 64 ints take 4 + 64 * 4 = 260, so 256 becomes 512; 1000 characters after a 2-byte
    // length take 1002, more than 512, so the size is exactly 1002. Keep the order of the rows, as
    // the 300-character string is picked by index below.
    const Case cases[] = {
        {"bool", blobOf(SaveableBool("k", true)), 256},
        {"63 ints fill 256 exactly", blobOf(SaveableIntArray("k", std::vector<std::int32_t>(63, 7))), 256},
        {"64 ints need 260", blobOf(SaveableIntArray("k", std::vector<std::int32_t>(64, 7))), 512},
        {"300-char string", blobOf(SaveableString("k", std::string(300, 'x'))), 512},
        // Elements are written one by one, so the buffer doubles its way up.
        {"1000 longs need 8004", blobOf(SaveableLongArray("k", std::vector<std::int64_t>(1000, 1))), 8192},
        // A string's bytes go in one write, so a long one takes exactly the size it needs.
        {"1000-char string", blobOf(SaveableString("k", std::string(1000, 'x'))), 1002},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.blob.size(), c.size) << c.what;
    // Past the encoded bytes the buffer is zero.
    Bytes s = cases[3].blob;
    EXPECT_EQ(s[0], 0xAC);  // 300 = 0b10_0101100: low seven bits with the high bit, then 2
    EXPECT_EQ(s[1], 0x02);
    EXPECT_EQ(s[2 + 299], 'x');
    // 2 length bytes and 300 characters end at index 301, so padding runs from 302 to 511.
    for (size_t i = 302; i < s.size(); ++i)
        ASSERT_EQ(s[i], 0) << i;
}

TEST_F(SaveFileFormatTest, KeyOrderIsFirstAddedAndReplacementsStayInPlace) {
    SaveTable table;
    table.Set("b", {1});
    table.Set("a", {2});
    table.Set("c", {3});
    // Setting a key again swaps its blob, even for one of another length, and keeps its second
    // place.
    table.Set("a", {9, 9});
    std::string longKey(200, 'k');  // a two-byte key length
    table.Set(longKey, {4});
    Bytes file = EncodeSaveFile(table);
    Bytes expected = Entry("b", {1}, false);
    Append(expected, Entry("a", {9, 9}, false));
    Append(expected, Entry("c", {3}, false));
    // 200 is 1 * 128 + 72: the low seven bits with the high bit set give 0xC8, then 0x01 follows.
    Append(expected, Bytes{0xC8, 0x01});
    expected.insert(expected.end(), longKey.begin(), longKey.end());
    Append(expected, LE32(1));
    expected.push_back(4);
    EXPECT_EQ(file, expected);

    SaveTable back;
    ASSERT_TRUE(ParseSaveFile(file, back));
    ASSERT_EQ(back.Size(), 4u);
    EXPECT_EQ(back.Entries()[1].key, "a");
    EXPECT_EQ(*back.Find(longKey), Bytes{4});
}

// Padding is optional on reading: a blob of just the encoded bytes decodes too. The defaults
// differ from the stored values, so a load that did nothing would fail the test.
TEST_F(SaveFileFormatTest, ExactSizeBlobsLoadTheSameValues) {
    Bytes file = Entry("Level", LE32(5), false);
    Append(file, Entry("Hats", {3, 0, 0, 0, 1, 0, 1}, false));
    savetest::WriteFile(path, file);
    SaverInterface saver(path);
    ASSERT_TRUE(saver.Load());
    SaveableInt level("Level", 1);
    SaveableBoolArray hats("Hats", {});
    ASSERT_TRUE(level.Load(saver));
    ASSERT_TRUE(hats.Load(saver));
    EXPECT_EQ(level.Value, 5);
    EXPECT_EQ(hats.Value, (std::vector<bool>{true, false, true}));
}

// The first file holds three 256-byte blobs and the second a single byte, so overwriting in place
// without cutting the file would leave old entries behind the new one.
TEST_F(SaveFileFormatTest, AShorterRewriteLeavesNoTrailingBytes) {
    SaveTable big;
    for (const char* k : {"one", "two", "three"})
        big.Set(k, Bytes(256, 0xEE));
    ASSERT_TRUE(SavingInternal::SerializeSaveFile(path, big));
    SaveTable small;
    small.Set("one", {1});
    ASSERT_TRUE(SavingInternal::SerializeSaveFile(path, small));
    EXPECT_EQ(savetest::ReadFile(path), Entry("one", {1}, false));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_TRUE(SavingInternal::KeyExists(path, "one"));
    EXPECT_FALSE(SavingInternal::KeyExists(path, "two"));
}

TEST_F(SaveFileFormatTest, CorruptFilesFailAsAWholeAndLeaveTheTableAlone) {
    const Bytes good = Entry("UD", savetest::LE64(7));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Puts the damage behind a valid UD entry, so a reader that stored entries as it went would
    // leak UD into the table.
    auto after = [&](Bytes tail) {
        Bytes b = good;
        Append(b, tail);
        return b;
    };
    // The high bit in 0x85 promises another length byte that never comes. In the last row five
    // bytes carry 32 set bits, 4294967295, which is above the signed 32-bit maximum.
    const Case cases[] = {
        {"key length cut short", after({0x85})},
        {"key bytes cut short", after({0x05, 'A', 'B'})},
        {"blob length cut short", after({0x01, 'K', 0x00, 0x01})},
        {"no blob length at all", after({0x01, 'K'})},
        {"negative blob length", after({0x01, 'K', 0xFF, 0xFF, 0xFF, 0xFF})},
        // A blob cut short by the end of the file is not taken with the bytes that remain.
        {"blob length past the end", after({0x01, 'K', 0x10, 0x00, 0x00, 0x00, 0xAA, 0xBB})},
        {"duplicate key", after(Entry("UD", savetest::LE64(8)))},
        {"key length over five bytes", after({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"key length beyond a signed count", after({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const Case& c : cases) {
        SaveTable table;
        // An entry from before the parse. Size 1 with this key still present rules out both a
        // cleared table and a partly filled one.
        table.Set("kept", {1});
        Result r = ParseSaveFile(c.bytes, table);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.Error().empty()) << c.what;
        EXPECT_EQ(table.Size(), 1u) << c.what;
        EXPECT_TRUE(table.Contains("kept")) << c.what;
        EXPECT_EQ(savefuzz::ReadSaveFileOnce(c.bytes.data(), c.bytes.size()), 0) << c.what;
    }
}

// The save manager's reader names a bad length's key with its odd bytes escaped, and reads on
// past it only where the later entries are certain: right after a standard 256-byte blob.
TEST_F(SaveFileFormatTest, SalvagingAnImpossibleBlobLengthKeepsWhatIsCertain) {
    Bytes hit = Entry("UD", savetest::LE64(7));
    const Bytes later = [] {
        Bytes b = Entry("Level", savetest::LE32(42));
        Append(b, Entry("Money", savetest::LE32(999)));
        return b;
    }();
    Append(hit, later);
    const Bytes past = savetest::LE32(2000), negative = savetest::LE32(-5);
    // Offset 3 skips the key length byte and the two key bytes, so just the four bytes of UD's
    // blob length change. Its 256-byte blob stays, and Level still starts at byte 263.
    std::copy(past.begin(), past.end(), hit.begin() + 3);
    Bytes hitNegative = hit;
    std::copy(negative.begin(), negative.end(), hitNegative.begin() + 3);
    // The last entry's length hit: no entry follows it, so nothing after it is guessed at.
    Bytes cutLast = Entry("UD", savetest::LE64(7));
    // Starts at byte 263, after the whole UD entry. It claims 16 blob bytes but has one, and its
    // key holds a newline, an escape and a non-ASCII byte.
    Append(cutLast, {0x04, 'K', '\n', 0x1B, 0xE2, 0x10, 0x00, 0x00, 0x00, 0xAA});
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> keys;
        const char* problem;
    };
    // In the first two rows UD itself is lost, since its length can't be used, while the entries
    // after it survive. In the last row the UD before the damage is kept.
    const Case cases[] = {
        {"first length past the end", hit, {"Level", "Money"},
         "blob length 2000 for key 'UD' at byte 0 runs past the end of the file"},
        {"first length negative", hitNegative, {"Level", "Money"}, "negative blob length -5 for key 'UD'"},
        {"last length past the end, odd key", cutLast, {"UD"},
         "blob length 16 for key 'K\\x0a\\x1b\\xe2' at byte 263 runs past the end of the file (1 bytes left)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> problems;
        const SaveTable table = SalvageSaveFile(c.bytes, problems);
        ASSERT_EQ(problems.size(), 1u);
        // Position 0 makes this a prefix test, so a row may leave out the end of the message.
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
        EXPECT_EQ(problems[0].find('\n'), std::string::npos);
        ASSERT_EQ(table.Size(), c.keys.size());
        for (const auto& key : c.keys)
            EXPECT_TRUE(table.Contains(key)) << key;
        // The strict reader must refuse the same bytes; only salvaging accepts part of a file.
        SaveTable strict;
        EXPECT_FALSE(ParseSaveFile(c.bytes, strict));
    }
}

TEST_F(SaveFileFormatTest, EveryTruncationOfARealFileIsReadOrRefused) {
    SaveTable table;
    Bytes blob;
    ASSERT_TRUE(SaveableLong("UD", 1).Serialize(blob));
    table.Set("UD", blob);
    ASSERT_TRUE(SaveableString("Name", "crew").Serialize(blob));
    table.Set("Name", blob);
    ASSERT_TRUE(SaveableBoolArray("Hats", {true, false}).Serialize(blob));
    table.Set("Hats", blob);
    const Bytes file = EncodeSaveFile(table);
    // Results are ignored here because both answers are valid: a cut at byte 263 leaves a complete
    // UD entry, while one byte less cuts its blob short. The full length is included and checked
    // again below for its three entries.
    for (size_t n = 0; n <= file.size(); ++n)
        savefuzz::ReadSaveFileOnce(file.data(), n);
    EXPECT_EQ(savefuzz::ReadSaveFileOnce(file.data(), file.size()), 3);
}

}  // namespace

namespace {

// Set-aside copies of damaged saves never pile up: the newest few stay, each byte for byte.
TEST_F(SaveFileFormatTest, OnlyTheNewestDamagedCopiesAreKept) {
    std::vector<std::string> made;
    // The counter is also the first byte of each copy, which ties content to age. Being 8 bits
    // wide, it needs kKeptDamagedCopies + 2 to stay at 255 or below, or the loop would never end.
    for (std::uint8_t i = 0; i < kKeptDamagedCopies + 2; ++i) {
        std::string copy;
        ASSERT_TRUE(SetAsideDamagedSave(path, Bytes{i, 0x81}, copy));
        EXPECT_EQ(copy.rfind(path + ".bad-", 0), 0u) << copy;
        made.push_back(copy);
    }
    const auto kept = DamagedSaveCopies(path);
    ASSERT_EQ(kept.size(), kKeptDamagedCopies);
    // The list runs from oldest to newest, so kept[0] is made[2], whose first byte is 2.
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::size_t i = k + 2;  // the two oldest went
        EXPECT_EQ(kept[k], made[i]);
        EXPECT_EQ(savetest::ReadFile(kept[k]), (Bytes{static_cast<std::uint8_t>(i), 0x81}));
    }
}

}  // namespace
