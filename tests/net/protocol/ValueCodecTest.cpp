// The value codec: every standard value survives the wire, the bytes are pinned, and broken or
// hostile input is refused with a reason instead of crashing or over-reading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/protocol/ValueCodec.h"

namespace net {
namespace {

// Stands in for a game's own type. It is registered under code 5 below and travels as three bytes.
struct BotStatsLike {
    bool hidden = false, dead = false;
    uint8_t score = 0;
};

// Registers two custom types, each with a function that writes its bytes and one that reads them.
// Code 5 is a struct and code 6 a plain uint32_t. Tests pass this registry to have custom values
// built, or a null one to leave them raw.
CustomTypeRegistry GameTypes() {
    CustomTypeRegistry reg;
    reg.RegisterType<BotStatsLike>(
        5,
        [](const BotStatsLike& s) {
            return std::vector<uint8_t>{uint8_t(s.hidden ? 1 : 0), uint8_t(s.dead ? 1 : 0), s.score};
        },
        [](std::span<const uint8_t> b) -> std::optional<BotStatsLike> {
            // An empty result tells the codec that the bytes are unusable, and decoding then fails
            // with BadCustom. Only too few bytes are refused here. Extra ones are ignored.
            if (b.size() < 3) return std::nullopt;
            return BotStatsLike{b[0] != 0, b[1] != 0, b[2]};
        });
    reg.RegisterType<uint32_t>(
        6,
        [](const uint32_t& v) {
            std::vector<uint8_t> out(4);
            std::memcpy(out.data(), &v, 4);
            return out;
        },
        [](std::span<const uint8_t> b) -> std::optional<uint32_t> {
            if (b.size() < 4) return std::nullopt;
            uint32_t v;
            // Copied byte by byte because the span points into a larger buffer and need not be
            // aligned for a uint32_t.
            std::memcpy(&v, b.data(), 4);
            return v;
        });
    return reg;
}

// One array holding the standard values, nested containers and both custom types, shared by the
// round trip, truncation and validation tests. The round trip test looks up items 16 and 17 by
// index, so new items belong at the end. The registry passed in must know codes 5 and 6, since the
// results of Make are used unchecked.
Value Everything(const CustomTypeRegistry& reg) {
    Dictionary opened;
    opened.Set(Value(int32_t{7}), Value(uint8_t{2}));
    opened.Set(Value(int32_t{-3}), Value(uint8_t{101}));
    Dictionary bots;
    bots.Set(Value(int32_t{101}), *reg.Make(5, BotStatsLike{true, false, 200}));
    // Property tables take both strings and single bytes as keys, so one key of each kind is
    // included.
    PropertyTable props{{"TT", Value(uint8_t{4})}, {uint8_t{9}, Value("nine")}, {"BS", Value(bots)}};
    return Value(ObjectArray{Value(), Value(true), Value(false), Value(uint8_t{255}), Value(int16_t{-32768}),
                             Value(int32_t{-123456}), Value(int64_t{1} << 40), Value(1.5f), Value(3.25e-9),
                             Value(""), Value("héllo"), Value(Vector3{1, -2, 3.5f}),
                             Value(ByteArray{0, 1, 255}), Value(IntArray{-1, 0, 7}), Value(ObjectArray{}),
                             Value(opened), Value(props), *reg.Make(6, uint32_t{0xDEADBEEF}),
                             Value(ObjectArray{Value(ObjectArray{Value(uint8_t{1})})})});
}

// Equality of the whole value comes first. The lookups after it show that custom values come back
// as their C++ types and not just as matching bytes.
TEST(ValueCodec, EveryStandardValueRoundTripsWithCustomTypesDecoded) {
    CustomTypeRegistry reg = GameTypes();
    Limits limits;
    Value original = Everything(reg);
    std::vector<uint8_t> bytes = EncodeToBytes(original);
    Value back;
    ASSERT_EQ(DecodeFromBytes(bytes, {limits, &reg}, back), DecodeError::None);
    EXPECT_EQ(back, original) << back.ToString();

    const auto& items = *back.TryGet<ObjectArray>();
    const uint32_t* spot = items[17].CustomAs<uint32_t>();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(*spot, 0xDEADBEEFu);
    const Value* bs = items[16].TryGet<PropertyTable>()->Find("BS");
    // Goes down through three containers: item 16 is the property table, its BS entry is a
    // dictionary, and key 101 in that holds the bot stats. A custom type must be built at this
    // depth just as at the top.
    const BotStatsLike* bot = bs->TryGet<Dictionary>()->Find(Value(int32_t{101}))->CustomAs<BotStatsLike>();
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->hidden);
    EXPECT_EQ(bot->score, 200);
}

TEST(ValueCodec, UnregisteredCustomCodesTravelRawAndUnchanged) {
    CustomTypeRegistry reg = GameTypes();
    Limits limits;
    std::vector<uint8_t> bytes = EncodeToBytes(*reg.Make(6, uint32_t{42}));
    Value raw;
    // With no registry the code is unknown, which is not an error. The value keeps its code and
    // bytes, but asking for it as a uint32_t gives null.
    ASSERT_EQ(DecodeFromBytes(bytes, {limits, nullptr}, raw), DecodeError::None);
    EXPECT_EQ(raw.CustomAs<uint32_t>(), nullptr);
    EXPECT_EQ(EncodeToBytes(raw), bytes);  // a relay re-encodes it byte for byte
}

// The wire bytes are the protocol: these pins catch an accidental change of tags or byte order.
TEST(ValueCodec, WireBytesArePinned) {
    struct Case {
        Value value;
        std::vector<uint8_t> bytes;
    };
    CustomTypeRegistry reg = GameTypes();
    // Numbers go out with the low byte first: 258 is 0x0102 and is written 02 01 00 00, and 1.0f
    // is 0x3F800000 and ends in 80 3F. Containers write a tag, a count and then their items, each
    // with its own tag. A custom value writes its code and byte length before its data, so a
    // reader that doesn't know the code can still step over it.
    const Case cases[] = {
        {Value(), {0x00}},
        {Value(true), {0x01, 0x01}},
        {Value(uint8_t{7}), {0x02, 0x07}},
        {Value(int16_t{-2}), {0x03, 0xFE, 0xFF}},
        {Value(int32_t{258}), {0x04, 0x02, 0x01, 0x00, 0x00}},
        {Value(1.0f), {0x06, 0x00, 0x00, 0x80, 0x3F}},
        {Value("TT"), {0x08, 0x02, 'T', 'T'}},  // varint length, then UTF-8 bytes
        {Value(ByteArray{1, 2}), {0x0A, 0x02, 0x01, 0x02}},
        {Value(ObjectArray{Value(uint8_t{1}), Value(false)}), {0x0C, 0x02, 0x02, 0x01, 0x01, 0x00}},
        {Value(PropertyTable{{"De", Value(true)}}), {0x0E, 0x01, 0x08, 0x02, 'D', 'e', 0x01, 0x01}},
        {*reg.Make(6, uint32_t{1}), {0x0F, 0x06, 0x04, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeToBytes(c.value), c.bytes) << c.value.ToString();
}

TEST(ValueCodec, EveryTruncationIsRefusedWithoutOverRead) {
    CustomTypeRegistry reg = GameTypes();
    Limits limits;
    std::vector<uint8_t> bytes = EncodeToBytes(Everything(reg));
    // Stops one byte short of the full size, since the whole input is valid. The outer array
    // states its item count up front, so at every cut something promised is still missing.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A heap copy of exactly n bytes, so a sanitizer build catches any read past the end.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
        Value out;
        EXPECT_NE(DecodeFromBytes(cut, {limits, &reg}, out), DecodeError::None) << "length " << n;
    }
}

TEST(ValueCodec, HostileInputGetsItsReason) {
    Limits limits;
    // Small limits let inputs of a few bytes go over them. The six nested arrays exceed a depth of
    // 4, and a string of 9 bytes exceeds 8.
    limits.maxDepth = 4;
    limits.maxStringBytes = 8;
    limits.maxArrayLength = 16;
    std::vector<uint8_t> deep;  // object arrays of one item, nested six deep
    for (int i = 0; i < 6; ++i)
        deep.insert(deep.end(), {0x0C, 0x01});
    // A null at the centre completes the nesting, so depth is the only thing wrong with this
    // input.
    deep.push_back(0x00);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeError expected;
    };
    // The kind of error shows which check comes first. A forged count with no data behind it gives
    // TooLong because it exceeds the limit of 16, while a count of 5 is within the limit and fails
    // as Truncated when the items run out. In the oversized varint, four bytes carry 28 bits, so
    // only 4 bits of the fifth still fit in 32, and 0x7F has 7.
    const Case cases[] = {
        {"unknown tag", {0x63}, DecodeError::UnknownType},
        {"bool byte 2", {0x01, 0x02}, DecodeError::BadField},
        {"string over limit",
         {0x08, 0x09, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'},
         DecodeError::TooLong},
        {"forged byte-array count", {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, DecodeError::TooLong},
        {"count beyond the data", {0x0C, 0x05, 0x00}, DecodeError::Truncated},
        {"varint over 32 bits", {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, DecodeError::TooLong},
        {"table key of a bad type", {0x0E, 0x01, 0x04, 0, 0, 0, 0, 0x00}, DecodeError::BadKey},
        {"nesting too deep", deep, DecodeError::TooDeep},
        {"trailing bytes", {0x00, 0x00}, DecodeError::TrailingBytes},
        {"bot stats too short", {0x0F, 0x05, 0x01, 0x01}, DecodeError::BadCustom},
    };
    // The registry is needed for the bot stats case. Without it, code 5 would be kept raw and its
    // two bytes would never be checked.
    CustomTypeRegistry reg = GameTypes();
    for (const Case& c : cases) {
        Value out;
        EXPECT_EQ(DecodeFromBytes(c.bytes, {limits, &reg}, out), c.expected) << c.what;
    }
}

// Text that is not well-formed UTF-8 is refused wherever it sits, and also when the server only
// validates (relays without building), so it never reaches other players.
TEST(ValueCodec, TextThatIsNotUtf8IsRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> text;
        bool valid;
    };
    // The valid rows guard against a check that refuses too much. The highest code point and the
    // row past it are direct neighbours, U+10FFFF and U+110000, so they pin the upper bound from
    // both sides.
    const Case cases[] = {
        {"ascii", {'T', 'T'}, true},
        {"two, three and four byte forms", {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x9A, 0x80}, true},
        {"highest code point U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, true},
        {"lone continuation byte", {'a', 0x80}, false},
        {"overlong two-byte slash", {0xC0, 0xAF}, false},
        {"overlong three-byte", {0xE0, 0x80, 0xAF}, false},
        {"surrogate half", {0xED, 0xA0, 0x80}, false},
        {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, false},
        {"sequence cut at the end", {'a', 0xE2, 0x82}, false},
        {"byte FF", {0xFF}, false},
    };
    Limits limits;
    for (const Case& c : cases) {
        // The length is written as one byte, which is a correct varint only below 128. The longest
        // text here has 9 bytes.
        std::vector<uint8_t> asValue{0x08, uint8_t(c.text.size())};
        asValue.insert(asValue.end(), c.text.begin(), c.text.end());
        std::vector<uint8_t> asKey{0x0E, 0x01, 0x08, uint8_t(c.text.size())};
        asKey.insert(asKey.end(), c.text.begin(), c.text.end());
        // Without a value after the key, the table would be cut short and the valid texts would
        // fail for the wrong reason.
        asKey.push_back(0x00);  // the key's value: null
        for (const auto* bytes : {&asValue, &asKey}) {
            Value out;
            DecodeError built = DecodeFromBytes(*bytes, {limits}, out);
            ByteReader r(*bytes);
            // A null output pointer makes DecodeValue check the bytes and build nothing. This is a
            // second reader, so it starts from the first byte again.
            DecodeError validated = DecodeValue(r, {limits}, nullptr);
            DecodeError expected = c.valid ? DecodeError::None : DecodeError::BadText;
            EXPECT_EQ(built, expected) << c.what << (bytes == &asKey ? " as a key" : " as a value");
            EXPECT_EQ(validated, expected) << c.what << " (validated only)";
        }
    }
}

// A server only validates what it relays: that path must refuse exactly what decoding refuses, for
// the same reason, and take exactly the bytes decoding takes. Every cut and every single-byte change
// of a value holding every type, under tight limits so they are hit too.
TEST(ValueCodec, ValidatingAloneAgreesWithDecoding) {
    CustomTypeRegistry reg = GameTypes();
    std::vector<uint8_t> bytes = EncodeToBytes(Everything(reg));
    Limits tight;
    tight.maxDepth = 2;
    tight.maxStringBytes = 3;
    tight.maxArrayLength = 4;
    // Runs both paths over the same input, each with its own reader, and compares the results. It
    // does not say which error is right, only that both give the same one, so it works for inputs
    // whose correct answer nobody has written down.
    auto agree = [&](const std::vector<uint8_t>& input, const Limits& limits, const std::string& what) {
        DecodeContext ctx{limits, nullptr};  // custom types are only checked when built
        ByteReader built(input), validated(input);
        Value out;
        DecodeError b = DecodeValue(built, ctx, &out);
        DecodeError v = DecodeValue(validated, ctx, nullptr);
        EXPECT_EQ(b, v) << what;
        // Positions are compared only on success. They matter there because the next field is read
        // from that point, while after an error the reader isn't used again.
        if (b == DecodeError::None && v == DecodeError::None) {
            EXPECT_EQ(built.Position(), validated.Position()) << what;
        }
    };
    for (const Limits& limits : {Limits{}, tight}) {
        // Unlike the truncation test, this runs up to and including the full size, so the
        // undamaged value is compared too.
        for (size_t n = 0; n <= bytes.size(); ++n)
            agree({bytes.begin(), bytes.begin() + n}, limits, "cut at " + std::to_string(n));
        // Each byte is changed by four masks, one at a time. Low bits turn one tag into another,
        // such as 0x0C ^ 0x02 = 0x0E, an object array into a property table. 0x80 flips the bit
        // that says whether a varint goes on, and 0xFF flips all eight bits.
        for (size_t i = 0; i < bytes.size(); ++i)
            for (uint8_t x : {0x01, 0x02, 0x80, 0xFF}) {
                // A fresh copy each time, so changes never add up and a failure can be traced to
                // the one byte and mask named in its message.
                std::vector<uint8_t> changed = bytes;
                changed[i] ^= x;
                agree(changed, limits, "byte " + std::to_string(i) + " ^ " + std::to_string(x));
            }
    }
}

// Merge covers four outcomes in one call: De is overwritten, Hi is removed by its null, X is
// added, and Sc stays as it was because the update doesn't mention it. The null itself is not
// stored, so a removed key leaves no entry behind.
TEST(ValueCodec, PropertyUpdatesWithNullRemoveKeys) {
    PropertyTable table{{"Hi", Value(false)}, {"De", Value(false)}, {"Sc", Value(uint8_t{0})}};
    table.Merge(PropertyTable{{"De", Value(true)}, {"Hi", Value()}, {"X", Value(int32_t{1})}});
    EXPECT_EQ(table,
              (PropertyTable{{"De", Value(true)}, {"Sc", Value(uint8_t{0})}, {"X", Value(int32_t{1})}}));
}

}  // namespace
}  // namespace net
