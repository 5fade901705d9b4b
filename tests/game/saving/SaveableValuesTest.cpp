// Saveable values and value assets: their blobs, decoding failures, the preferences route, the
// JSON records and the value assets read from data.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "SaveTestSupport.h"
#include "game/saving/JsonableData.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"
#include "game/saving/SaveableValues.h"
#include "game/saving/SerializableSaveables.h"

using namespace Kelvane::Saving;
using savetest::LE32;

namespace {

// Encodes a value for comparison. A refused Serialize is recorded as a test failure but does not
// stop the caller, which then goes on with whatever bytes were written.
template <class V>
Bytes BlobOf(const V& value) {
    Bytes b;
    EXPECT_TRUE(value.Serialize(b));
    return b;
}

// Copies the first n bytes. The range is not checked, so the caller must know that b holds at
// least n bytes.
Bytes Head(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

// Pins the byte layout of each type, because files already on a player's disk are read back by the
// same rules. A change that breaks one of these rows also breaks existing saves.
TEST(SaveableValuesTest, EachTypeEncodesAtTheStartOfA256ByteBlob) {
    struct Case {
        const char* what;
        Bytes blob;
        Bytes head;
    };
    // Numbers are little-endian: -2 is 0xFFFFFFFE and is stored as FE FF FF FF, and 1.5f is
    // 0x3FC00000 and is stored as 00 00 C0 3F. A string starts with its length in one byte here,
    // while an array starts with a four-byte count, so {true, false, true} becomes 3, 0, 0, 0 and
    // then one byte per element.
    const Case cases[] = {
        {"bool", BlobOf(SaveableBool("k", true)), {1}},
        {"int", BlobOf(SaveableInt("k", 5)), {5, 0, 0, 0}},
        {"negative int", BlobOf(SaveableInt("k", -2)), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"float", BlobOf(SaveableFloat("k", 1.5f)), {0x00, 0x00, 0xC0, 0x3F}},
        {"long", BlobOf(SaveableLong("k", 0x0100000002LL)), {2, 0, 0, 0, 1, 0, 0, 0}},
        {"string", BlobOf(SaveableString("k", "hi")), {2, 'h', 'i'}},
        {"vector2", BlobOf(SaveableVector2("k", {1.f, 2.f})), {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}},
        {"vector3",
         BlobOf(SaveableVector3("k", {0.f, 0.f, -1.f})),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF}},
        {"unlocked hats", BlobOf(SaveableBoolArray("k", {true, false, true})), {3, 0, 0, 0, 1, 0, 1}},
        {"int array", BlobOf(SaveableIntArray("k", {7, 8})), {2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}},
        {"float array", BlobOf(SaveableFloatArray("k", {1.f})), {1, 0, 0, 0, 0, 0, 0x80, 0x3F}},
        {"long array",
         BlobOf(SaveableLongArray("k", {-1})),
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty array", BlobOf(SaveableIntArray("k", {})), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // This has to be an ASSERT: Head below reads without a range check, so a short blob must
        // end the test first.
        ASSERT_EQ(c.blob.size(), 256u) << c.what;
        EXPECT_EQ(Head(c.blob, c.head.size()), c.head) << c.what;
        // The rest of the blob must be zero, so that no stray memory ends up in a save file and
        // equal values give equal bytes.
        for (size_t i = c.head.size(); i < c.blob.size(); ++i)
            ASSERT_EQ(c.blob[i], 0) << c.what;
    }
}

// Each bad blob goes into the in-memory key table and is then loaded through a value with the same
// key. Loading must report an error that names the key and must leave the value as it was, so a
// damaged entry cannot half-overwrite progress.
TEST(SaveableValuesTest, BlobsTooShortOrWithImpossibleCountsFailAndChangeNothing) {
    SaverInterface saver("unused");
    // Stores the blob exactly as given, without padding to 256 bytes. With padding, the missing
    // bytes would be read as zeros and the short cases would decode.
    auto table = [&](const std::string& key, Bytes blob) { saver.SavedKeys().Set(key, std::move(blob)); };
    table("bool", {});
    table("int", {1, 2});
    table("long", {1, 2, 3, 4, 5, 6, 7});
    table("float", {1, 2, 3});
    table("string cut", {5, 'a', 'b'});
    // A length byte of 0x80 has its top bit set, which says that another length byte follows, but
    // the blob ends there.
    table("string length cut", {0x80});
    table("vector3", Bytes(8, 0));
    table("negative count", LE32(-1));
    // The count says 3 but only two element bytes follow. In the next row the count of 2 needs
    // eight bytes and only four are there.
    table("bool count too big", {3, 0, 0, 0, 1, 1});
    table("int count too big", {2, 0, 0, 0, 9, 0, 0, 0});
    // These bytes are the count 0x7FFFFFFF, or 2147483647 elements. The decoder has to compare the
    // count with the bytes left before it makes room for the elements; otherwise this would ask
    // for gigabytes.
    table("huge count", {0xFF, 0xFF, 0xFF, 0x7F});
    table("no count", {1, 0});

    // Takes the value by copy, so each call has its own object to compare before and after. The
    // value's key must match a row of the table: a key that is absent loads successfully and would
    // fail the first check.
    auto expectFails = [&](auto value, const char* what) {
        auto before = value.Value;
        Result r = value.Load(saver);
        EXPECT_FALSE(r) << what;
        EXPECT_NE(r.Error().find(value.Path()), std::string::npos) << what << ": " << r.Error();
        EXPECT_EQ(value.Value, before) << what;
    };
    expectFails(SaveableBool("bool", true), "bool");
    expectFails(SaveableInt("int", 3), "int");
    expectFails(SaveableLong("long", 3), "long");
    expectFails(SaveableFloat("float", 3.f), "float");
    expectFails(SaveableString("string cut", "x"), "string");
    expectFails(SaveableString("string length cut", "x"), "string length");
    expectFails(SaveableVector3("vector3", {1.f, 1.f, 1.f}), "vector3");
    expectFails(SaveableIntArray("negative count", {1}), "negative count");
    expectFails(SaveableBoolArray("bool count too big", {true}), "bool count");
    expectFails(SaveableIntArray("int count too big", {1}), "int count");
    expectFails(SaveableLongArray("huge count", {1}), "huge count");
    expectFails(SaveableFloatArray("no count", {1.f}), "no count");

    // A key the table lacks keeps the current value.
    SaveableInt missing("missing", 4);
    EXPECT_TRUE(missing.Load(saver));
    EXPECT_EQ(missing.Value, 4);
}

// Save and Load without a saver go to the preferences of the current world. The calls name no
// world, so the Scope must be open before the first of them.
TEST(SaveableValuesTest, PreferencesRoute) {
    engine::World world(savetest::TempWorldOptions("prefs"));
    engine::World::Scope scope(world);
    auto& prefs = world.Prefs();

    SaveableBoolArray hats("Hats", {true});
    Result r = hats.Save();
    ASSERT_FALSE(r);
    EXPECT_NE(r.Error().find("Arrays cannot be saved to the preferences store"), std::string::npos);
    // Something must be stored under the key here, since loading an absent preference counts as
    // success. With an entry present, the refusal can only come from the value being an array.
    prefs.SetInt("Hats", 1);
    EXPECT_FALSE(hats.Load());

    // This number is 2^53 + 1, the first whole number a double cannot hold. Getting it back
    // exactly shows that a long travels as decimal text and not as a floating-point number.
    SaveableLong big("Big", 9007199254740993LL);
    ASSERT_TRUE(big.Save());
    EXPECT_EQ(prefs.GetString("Big"), "9007199254740993");
    big.Value = 0;
    ASSERT_TRUE(big.Load());
    EXPECT_EQ(big.Value, 9007199254740993LL);
    // The whole text has to be a number. Reading only the leading digits would turn this into 12
    // instead of an error, and the failed load must leave the earlier value in place.
    prefs.SetString("Big", "12abc");
    EXPECT_FALSE(big.Load());
    EXPECT_EQ(big.Value, 9007199254740993LL);

    SaveableBool flag("Flag", false);
    // A bool is stored as an int, and 7 shows that a non-zero number other than 1 also reads as
    // true.
    prefs.SetInt("Flag", 7);
    ASSERT_TRUE(flag.Load());
    EXPECT_TRUE(flag.Value);

    // A vector loads only when its bare key is there.
    SaveableVector3 spot("Spot", {1.f, 2.f, 3.f});
    SaveableVector3 other("Spot", {0.f, 0.f, 0.f});
    // Only a component key exists at this point, so the load succeeds without touching the zeros.
    // Once spot has been saved, the same load brings in all three components, which shows that
    // Save also writes the bare key.
    prefs.SetFloat("SpotX", 9.f);
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(other.Value, engine::Vector3(0.f));
    ASSERT_TRUE(spot.Save());
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(other.Value, engine::Vector3(1.f, 2.f, 3.f));

    // No stored preference: the value does not change.
    SaveableString name("NoSuchKey", "keep");
    ASSERT_TRUE(name.Load());
    EXPECT_EQ(name.Value, "keep");
}

TEST(SaveableValuesTest, JsonRecordsRoundTripThroughDoubles) {
    JsonableData out;
    SaveableLong big("Big", 9007199254740993LL);  // 2^53 + 1
    SaveableVector2 aim("Aim", {1.f, 2.f});
    SaveableBoolArray hats("Hats", {true, false});
    SaveableString name("Name", "crew");
    SaveableFloatArray rates("Rates", {0.5f, 2.f});
    // Goes through a pointer to the base class, so the call is resolved the way it is for code
    // that holds values without knowing their concrete type.
    for (SaveablePropertyBase<std::int64_t>* v : {&big})
        v->AddToJsonable(out);
    aim.AddToJsonable(out);
    hats.AddToJsonable(out);
    name.AddToJsonable(out);
    rates.AddToJsonable(out);
    // A two-component vector goes into the vector list as a record that also has a z, which is
    // filled with 0 and dropped again on the way back.
    ASSERT_EQ(out._vectors.size(), 1u);
    EXPECT_EQ(out._vectors[0].Value.z, 0.f);

    JsonableData in;
    // Reads from the text into a fresh object, so what follows depends on the JSON alone and not
    // on the records still held in out.
    ASSERT_TRUE(JsonableData::FromJson(out.Json(), in));
    big.FromJsonable(in);
    EXPECT_EQ(big.Value, 9007199254740992LL);  // 2^53: the double lost the last bit
    SaveableVector2 aimBack("Aim", {0.f, 0.f});
    aimBack.FromJsonable(in);
    EXPECT_EQ(aimBack.Value, engine::Vector2(1.f, 2.f));
    // Starts empty, so a match proves that the length came from the record as well as the
    // elements.
    SaveableBoolArray hatsBack("Hats", {});
    hatsBack.FromJsonable(in);
    EXPECT_EQ(hatsBack.Value, hats.Value);
    SaveableFloatArray ratesBack("Rates", {});
    ratesBack.FromJsonable(in);
    EXPECT_EQ(ratesBack.Value, rates.Value);

    // A key missing from the text imports as the zero form.
    SaveableString absent("Absent", "text");
    absent.FromJsonable(in);
    EXPECT_EQ(absent.Value, "");
    SaveableInt absentInt("Name", 4);  // "Name" is a string record, not an int one
    absentInt.FromJsonable(in);
    EXPECT_EQ(absentInt.Value, 0);

    // The first record with the key wins; duplicates are kept.
    JsonableData twice;
    twice.Add("K", 1);
    twice.Add("K", 2);
    std::int32_t k = 0;
    EXPECT_TRUE(twice.TryGet("K", k));
    EXPECT_EQ(k, 1);
    EXPECT_EQ(twice._ints.size(), 2u);
}

// Each text breaks at a different depth: the syntax, the top-level object, a list, a record's
// value, or one element of an array. Types are strict, so 1 is not accepted as a bool and a vector
// is not accepted as a bare array.
TEST(SaveableValuesTest, BadJsonTextIsRefusedWithoutChangingTheData) {
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"_ints": 5})",
        R"({"_ints": [{"Key": "A", "Value": "five"}]})",
        R"({"_bools": [{"Key": "A", "Value": 1}]})",
        R"({"_vectors": [{"Key": "A", "Value": [1, 2, 3]}]})",
        R"({"_doubleArrays": [{"Key": "A", "Value": [1, "x"]}]})",
    };
    for (const char* text : bad) {
        JsonableData data;
        // One record is put in beforehand so that a partial import would show. Parsing must finish
        // without error before the target is replaced, and the count of 1 afterwards checks that.
        data.Add("kept", 1);
        Result r = JsonableData::FromJson(text, data);
        EXPECT_FALSE(r) << text;
        EXPECT_EQ(data._ints.size(), 1u) << text;
    }
    // Numbers outside the target's range are valid JSON and must not be refused. Converting such a
    // double straight to an integer is undefined in C++, so 1e300 is held at the largest 64-bit
    // value and 1e12 at 2147483647.
    JsonableData extreme;
    ASSERT_TRUE(JsonableData::FromJson(
        R"({"_doubles": [{"Key": "L", "Value": 1e300}], "_ints": [{"Key": "I", "Value": 1e12}]})", extreme));
    std::int64_t l = 0;
    extreme.TryGet("L", l);
    EXPECT_EQ(l, std::numeric_limits<std::int64_t>::max());
    // The same double record also serves a float request, since the type of the output argument
    // picks the conversion. 1e300 is beyond the float range of about 3.4e38 and becomes infinity
    // rather than a clamped number.
    float f = 0.f;
    extreme.TryGet("L", f);
    EXPECT_TRUE(std::isinf(f));
    std::int32_t i = 0;
    extreme.TryGet("I", i);
    EXPECT_EQ(i, std::numeric_limits<std::int32_t>::max());
}

// An asset creates its value object from the default when it is first asked for. From then on
// saves, loads and resets work on that one object, so code may keep a reference to it.
TEST(SaveableAssetTest, AssetsInitialiseOnFirstUseAndKeepOneValueObject) {
    SaveableAssetInt level("CurrentLevel", 1);
    EXPECT_FALSE(level.IsInitialised());
    EXPECT_EQ(level.Value(), 1);
    // Kept for the comparison after the loads below: loading has to write into this object,
    // because replacing it would leave earlier holders with an outdated value.
    SaveableInt* object = &level.Saveable();
    SaverInterface saver("unused");
    ASSERT_TRUE(level.Load(saver));  // key missing: the default stays
    EXPECT_EQ(level.Value(), 1);

    level.Saveable().Value = 5;
    ASSERT_TRUE(level.Save(saver));
    EXPECT_EQ(Head(*saver.SavedKeys().Find("CurrentLevel"), 4), (Bytes{5, 0, 0, 0}));
    // Four bytes without padding are enough for an int, so the 256-byte size is a rule for writing
    // and not a condition for reading.
    saver.SavedKeys().Set("CurrentLevel", LE32(8));
    ASSERT_TRUE(level.Load(saver));
    EXPECT_EQ(level.Value(), 8);
    EXPECT_EQ(&level.Saveable(), object);

    SaveableAssetBoolArray hats("UnlockedHats", {true, false});
    // Longer than the default on purpose: the reset has to bring back the two-element length as
    // well as the contents.
    hats.Saveable().Value = {true, true, true};
    hats.ResetValues();
    EXPECT_EQ(hats.Value(), (std::vector<bool>{true, false}));
}

TEST(SaveableAssetTest, AssetsFromData) {
    struct Case {
        const char* json;
        const char* problem;  // empty when the asset reads
    };
    // A missing default is accepted, but a missing or empty key is not, since the value could not
    // be found in a save file. A default must fit the type exactly: 1.5 is not cut down to 1 for
    // an int, and 1 does not stand for true in a bool array.
    const Case cases[] = {
        {R"({"type": "SaveableAssetInt", "_path": "Money", "_defaultValue": 10})", ""},
        {R"({"type": "SaveableAssetBoolArray", "_path": "Hats", "_defaultValue": [true, false]})", ""},
        {R"({"type": "SaveableAssetVector3", "_path": "Spot", "_defaultValue": [1, 2, 3]})", ""},
        {R"({"type": "SaveableAssetString", "_path": "Name"})", ""},
        {R"({"type": "SaveableAssetShoe", "_path": "X"})", "unknown value asset type"},
        {R"({"type": "SaveableAssetInt"})", "_path"},
        {R"({"type": "SaveableAssetInt", "_path": ""})", "_path"},
        {R"({"type": "SaveableAssetInt", "_path": "X", "_defaultValue": "ten"})", "_defaultValue"},
        {R"({"type": "SaveableAssetInt", "_path": "X", "_defaultValue": 1.5})", "_defaultValue"},
        {R"({"type": "SaveableAssetBoolArray", "_path": "X", "_defaultValue": [1]})", "_defaultValue"},
        {R"({"_path": "X"})", "type"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<SaveableAsset> asset;
        Result r = ReadSaveableAsset(engine::Json::parse(c.json), asset);
        if (*c.problem) {
            EXPECT_FALSE(r) << c.json;
            EXPECT_NE(r.Error().find(c.problem), std::string::npos) << r.Error();
            // After a refusal the output pointer is still null, so a caller cannot pick up a
            // half-read asset.
            EXPECT_EQ(asset, nullptr);
        } else {
            ASSERT_TRUE(r) << c.json << ": " << r.Error();
            ASSERT_NE(asset, nullptr);
        }
    }
    std::shared_ptr<SaveableAsset> money;
    ASSERT_TRUE(ReadSaveableAsset(engine::Json::parse(cases[0].json), money));
    // The reader hands back the base type. The cast succeeds only if the type text in the data
    // chose the matching class.
    EXPECT_EQ(std::dynamic_pointer_cast<SaveableAssetInt>(money)->Value(), 10);
}

// Two assets with the same key would overwrite each other's entry in the save file. All five keys
// go into a set, which drops repeats, so a clash would leave fewer than 5.
TEST(SaveableAssetTest, ShippedProgressValuesHaveDistinctKeys) {
    engine::World world(savetest::TempWorldOptions("library"));
    LoadSaveableAssets(world);
    auto& library = SaveableAssetLibrary::Of(world);
    std::set<std::string> keys;
    for (const char* name : {"CurrentLevel", "PlayerColor", "PlayerHat", "PlayerMoney"}) {
        auto asset = library.FindAs<SaveableAssetInt>(name);
        ASSERT_NE(asset, nullptr) << name;
        keys.insert(asset->Path());
    }
    auto hats = library.FindAs<SaveableAssetBoolArray>("UnlockedHats");
    ASSERT_NE(hats, nullptr);
    keys.insert(hats->Path());
    EXPECT_EQ(keys.size(), 5u);
    EXPECT_EQ(library.FindAs<SaveableAssetInt>("CurrentLevel")->Value(), 1);
}

TEST(SaveableAssetTest, LibraryFilesWithBadEntriesKeepTheGoodOnes) {
    engine::World world(savetest::TempWorldOptions("badlibrary"));
    // Must listen before the library file is read, because the errors are reported only as log
    // lines.
    savetest::LogLines log(world);
    const std::string path = world.GetPaths().persistentDataPath + "/values.json";
    const std::string text = R"({"values": [
        {"name": "Good", "type": "SaveableAssetInt", "_path": "Good", "_defaultValue": 2},
        {"name": "Bad", "type": "SaveableAssetInt", "_path": "Bad", "_defaultValue": "two"},
        {"type": "SaveableAssetInt", "_path": "Nameless"},
        {"name": "Good", "type": "SaveableAssetInt", "_path": "Other"}
    ]})";
    savetest::WriteFile(path, Bytes(text.begin(), text.end()));
    auto& library = SaveableAssetLibrary::Of(world);
    // Bad entries do not make the load fail. Of the four entries, one has a default of the wrong
    // type, one has no name and one repeats a name, which gives three errors and one usable value.
    EXPECT_TRUE(library.LoadFile(world, path));
    EXPECT_NE(library.Find("Good"), nullptr);
    EXPECT_EQ(library.Find("Bad"), nullptr);
    EXPECT_EQ(library.Names().size(), 1u);
    ASSERT_EQ(log.errors.size(), 3u);
    for (const auto& e : log.errors)
        EXPECT_NE(e.find(path), std::string::npos) << e;

    // Here the text itself is not JSON, so there are no entries to keep and the load as a whole
    // fails.
    savetest::WriteFile(path, Bytes{'{', 'x'});
    EXPECT_FALSE(library.LoadFile(world, path));
}

TEST(SerializableSaveablesTest, RecordsLogEachValueAndReadBack) {
    engine::World world(savetest::TempWorldOptions("records"));
    // The serializing calls below take no world, so their log lines reach this world only while
    // the scope is open.
    engine::World::Scope scope(world);
    savetest::LogLines log(world);
    using S = SerializableSaveables;
    S::RecordSerializer serializer;
    Bytes stream;
    S::Serialize(stream, serializer, 5);
    S::Serialize(stream, serializer, engine::Vector2(1.f, 2.5f));
    S::Serialize(stream, serializer, 0.25f);
    // An int and a vector are each logged twice, first by the code for their own type and then by
    // the general one. A float has only the general line, which gives five lines for three values.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Serializing int: 5", "Serializing generic: 5",
                                        "Serializing vector2: (1.00, 2.50)",
                                        "Serializing generic: (1.00, 2.50)", "Serializing generic: 0.25"}));
    // Each successful read moves the offset to the start of the next record, so the reads must
    // follow the order of the writes. After the third one it equals the stream size.
    std::size_t offset = 0;
    std::int32_t i = 0;
    engine::Vector2 v{0.f};
    float f = 0.f;
    ASSERT_TRUE(S::Deserialize(stream, offset, serializer, i));
    ASSERT_TRUE(S::Deserialize(stream, offset, serializer, v));
    ASSERT_TRUE(S::Deserialize(stream, offset, serializer, f));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(v, engine::Vector2(1.f, 2.5f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(offset, stream.size());
    // Past the end, or a record of another type, is an error.
    EXPECT_FALSE(S::Deserialize(stream, offset, serializer, i));
    // The first record holds an int, so asking for a float fails. The offset stays at 0, which
    // lets a caller try again with another type from the same place.
    offset = 0;
    EXPECT_FALSE(S::Deserialize(stream, offset, serializer, f));
    EXPECT_EQ(offset, 0u);
}

}  // namespace
