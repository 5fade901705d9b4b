/*
 * Stores key/value pairs as typed records and converts them to and from JSON text. Add and TryGet
 * pick a list by value type and hand over to Append and Get; floats and 64-bit integers share the
 * double lists, so their original type is not kept. Json writes through ListToJson, and FromJson
 * runs each list through ReadList with a reader for its value kind. Those readers throw on a wrong
 * kind, and FromJson finally turns the exception into a failed Result.
 */
#include "game/saving/JsonableData.h"

#include <cmath>
#include <limits>

#include "engine/core/Json.h"

namespace Kelvane::Saving {

using engine::Json;

// The range is checked before the cast because converting a double outside float's range is
// undefined. So 1e39 becomes infinity, while a NaN fails both comparisons and stays a NaN.
float DoubleToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::int64_t DoubleToInt64(double value) {
    // 2^63 is exact in a double; everything at or beyond it saturates (casting would be undefined).
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    // The lower limit, -2^63, is itself a valid int64, so this test is strict where the upper one
    // is not.
    if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

namespace {

template <class Record, class V>
void Append(std::vector<Record>& list, const std::string& key, V value) {
    Record r;
    r.Key = key;
    r.Value = std::move(value);
    list.push_back(std::move(r));
}

// Scans from the front, so with duplicate keys the oldest record wins. The pointer goes into the
// vector and is invalid after an append that reallocates it.
template <class Record>
const Record* FindFirst(const std::vector<Record>& list, const std::string& key) {
    for (const auto& r : list)
        if (r.Key == key) return &r;
    return nullptr;
}

template <class Record, class V>
bool Get(const std::vector<Record>& list, const std::string& key, V& value) {
    if (const Record* r = FindFirst(list, key)) {
        value = r->Value;
        return true;
    }
    // A miss overwrites the caller's value, so a default set beforehand does not survive; test the
    // return value instead.
    value = V{};
    return false;
}

template <class Record>
Json ListToJson(const std::vector<Record>& list) {
    Json out = Json::array();
    for (const auto& r : list) {
        Json value;
        // The branch is chosen at compile time; with a plain if, r.Value.x would not compile for a
        // string record.
        if constexpr (std::is_same_v<Record, JsonableVector>) {
            value = Json{{"x", r.Value.x}, {"y", r.Value.y}, {"z", r.Value.z}};
        } else if constexpr (std::is_same_v<Record, JsonableBoolArray>) {
            value = Json::array();
            // A bool vector packs its bits and hands out proxies, so each element is copied to a
            // plain bool before it enters the JSON array.
            for (bool b : r.Value)
                value.push_back(b);
        } else {
            value = r.Value;
        }
        out.push_back(Json{{"Key", r.Key}, {"Value", std::move(value)}});
    }
    return out;
}

// Reads one "Value" member; a wrong kind of value throws, which FromJson turns into a Result.
std::int32_t ReadInt(const Json& j) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        // is_number_integer is also true for unsigned numbers, so they are split off here: read as
        // int64, a value above 2^63 - 1 would come out wrong. 3000000000 is clamped to 2147483647.
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                       ? std::numeric_limits<std::int32_t>::max()
                       : static_cast<std::int32_t>(u);
        }
        auto v = j.get<std::int64_t>();
        if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
        if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(v);
    }
    if (j.is_number_float()) {
        // Fractions are dropped toward zero, 2.9 to 2 and -2.9 to -2; the limits are tested first
        // because an out-of-range cast is undefined.
        const double d = j.get<double>();
        if (std::isnan(d)) return 0;
        if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
        if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(d);
    }
    throw std::invalid_argument("expected an integer");
}

double ReadDouble(const Json& j) {
    // The writer prints a NaN as null; read it back as one.
    if (j.is_null()) return std::numeric_limits<double>::quiet_NaN();
    if (!j.is_number()) throw std::invalid_argument("expected a number");
    return j.get<double>();
}

bool ReadBool(const Json& j) {
    // Numbers are refused, so 0 and 1 do not stand for false and true.
    if (!j.is_boolean()) throw std::invalid_argument("expected true or false");
    return j.get<bool>();
}

std::string ReadString(const Json& j) {
    // Null counts as empty text, for keys as well as values.
    if (j.is_null()) return {};
    if (!j.is_string()) throw std::invalid_argument("expected a string");
    return j.get<std::string>();
}

engine::Vector3 ReadVector(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("expected an object with x, y and z");
    engine::Vector3 v{0.f};
    // Each component is optional and stays 0 when absent, but an explicit null becomes NaN through
    // ReadDouble. The contains test must come first, because operator[] on a const object with a
    // missing key is undefined.
    if (j.contains("x")) v.x = DoubleToFloat(ReadDouble(j["x"]));
    if (j.contains("y")) v.y = DoubleToFloat(ReadDouble(j["y"]));
    if (j.contains("z")) v.z = DoubleToFloat(ReadDouble(j["z"]));
    return v;
}

// One bad element throws out of the loop, so the whole array is refused rather than shortened.
template <class E, class F>
std::vector<E> ReadArray(const Json& j, F element) {
    if (j.is_null()) return {};
    if (!j.is_array()) throw std::invalid_argument("expected an array");
    std::vector<E> out;
    out.reserve(j.size());
    for (const auto& e : j)
        out.push_back(element(e));
    return out;
}

// Appends the records of one root member to list, in text order and with duplicates kept. A
// missing or null member adds nothing; a record without a Key gets an empty key, and one without a
// Value keeps its type's default, such as 0 for an int.
template <class Record, class F>
void ReadList(const Json& root, const char* member, std::vector<Record>& list, F readValue) {
    if (!root.contains(member) || root[member].is_null()) return;
    const Json& arr = root[member];
    if (!arr.is_array()) throw std::invalid_argument(std::string(member) + " is not an array");
    for (const auto& item : arr) {
        if (!item.is_object())
            throw std::invalid_argument(std::string(member) + " holds a record that is not an object");
        Record r;
        if (item.contains("Key")) r.Key = ReadString(item["Key"]);
        if (item.contains("Value")) {
            // Rethrown with the list and key in front, so text stored under the key gold in _ints
            // reports: _ints record 'gold': expected an integer.
            try {
                r.Value = readValue(item["Value"]);
            } catch (const std::exception& e) {
                throw std::invalid_argument(std::string(member) + " record '" + r.Key + "': " + e.what());
            }
        }
        list.push_back(std::move(r));
    }
}

}  // namespace

void JsonableData::Add(const std::string& key, const std::string& value) {
    Append(_strings, key, value);
}
void JsonableData::Add(const std::string& key, std::int32_t value) {
    Append(_ints, key, value);
}
void JsonableData::Add(const std::string& key, bool value) {
    Append(_bools, key, value);
}
void JsonableData::Add(const std::string& key, double value) {
    Append(_doubles, key, value);
}
void JsonableData::Add(const std::string& key, const engine::Vector3& value) {
    Append(_vectors, key, value);
}
void JsonableData::Add(const std::string& key, const std::vector<std::string>& value) {
    Append(_stringArrays, key, value);
}
void JsonableData::Add(const std::string& key, const std::vector<std::int32_t>& value) {
    Append(_intArrays, key, value);
}
void JsonableData::Add(const std::string& key, const std::vector<bool>& value) {
    Append(_boolArrays, key, value);
}
void JsonableData::Add(const std::string& key, const std::vector<double>& value) {
    Append(_doubleArrays, key, value);
}
void JsonableData::Add(const std::string& key, const std::vector<float>& value) {
    Append(_doubleArrays, key, std::vector<double>(value.begin(), value.end()));
}
// Each element is rounded to the nearest double: 9007199254740993, which is 2^53 + 1, is stored as
// 9007199254740992.
void JsonableData::Add(const std::string& key, const std::vector<std::int64_t>& value) {
    std::vector<double> d;
    d.reserve(value.size());
    for (auto v : value)
        d.push_back(static_cast<double>(v));
    Append(_doubleArrays, key, std::move(d));
}

bool JsonableData::TryGet(const std::string& key, std::string& value) const {
    return Get(_strings, key, value);
}
bool JsonableData::TryGet(const std::string& key, std::int32_t& value) const {
    return Get(_ints, key, value);
}
bool JsonableData::TryGet(const std::string& key, bool& value) const {
    return Get(_bools, key, value);
}
bool JsonableData::TryGet(const std::string& key, double& value) const {
    return Get(_doubles, key, value);
}
bool JsonableData::TryGet(const std::string& key, float& value) const {
    double d = 0.0;
    const bool found = Get(_doubles, key, d);
    value = DoubleToFloat(d);
    return found;
}
bool JsonableData::TryGet(const std::string& key, std::int64_t& value) const {
    double d = 0.0;
    const bool found = Get(_doubles, key, d);
    // A stored 1.75 comes back as 1, and a NaN as 0.
    value = DoubleToInt64(d);
    return found;
}
bool JsonableData::TryGet(const std::string& key, engine::Vector3& value) const {
    return Get(_vectors, key, value);
}
bool JsonableData::TryGet(const std::string& key, std::vector<std::string>& value) const {
    return Get(_stringArrays, key, value);
}
bool JsonableData::TryGet(const std::string& key, std::vector<std::int32_t>& value) const {
    return Get(_intArrays, key, value);
}
bool JsonableData::TryGet(const std::string& key, std::vector<bool>& value) const {
    return Get(_boolArrays, key, value);
}
bool JsonableData::TryGet(const std::string& key, std::vector<double>& value) const {
    return Get(_doubleArrays, key, value);
}
bool JsonableData::TryGet(const std::string& key, std::vector<float>& value) const {
    std::vector<double> d;
    const bool found = Get(_doubleArrays, key, d);
    // Cleared even on a miss, so old contents of the caller's vector never remain.
    value.clear();
    for (double e : d)
        value.push_back(DoubleToFloat(e));
    return found;
}
bool JsonableData::TryGet(const std::string& key, std::vector<std::int64_t>& value) const {
    std::vector<double> d;
    const bool found = Get(_doubleArrays, key, d);
    value.clear();
    for (double e : d)
        value.push_back(DoubleToInt64(e));
    return found;
}

std::string JsonableData::Json() const {
    // Inside the class, Json names this method, so the JSON type needs its engine:: prefix here
    // and in FromJson. All nine members are written even when their lists are empty.
    engine::Json root = engine::Json::object();
    root["_strings"] = ListToJson(_strings);
    root["_ints"] = ListToJson(_ints);
    root["_bools"] = ListToJson(_bools);
    root["_doubles"] = ListToJson(_doubles);
    root["_vectors"] = ListToJson(_vectors);
    root["_stringArrays"] = ListToJson(_stringArrays);
    root["_intArrays"] = ListToJson(_intArrays);
    root["_boolArrays"] = ListToJson(_boolArrays);
    root["_doubleArrays"] = ListToJson(_doubleArrays);
    return root.dump();
}

Result JsonableData::FromJson(const std::string& text, JsonableData& out) {
    // The false argument makes parse return a discarded value on bad syntax instead of throwing;
    // this line is outside the try block.
    engine::Json root = engine::Json::parse(text, nullptr, false);
    if (root.is_discarded()) return Result::Fail("the text is not valid JSON");
    if (!root.is_object()) return Result::Fail("the JSON text is not an object");
    // Filled on the side and moved into out only after all nine lists have been read, so a failure
    // halfway cannot leave the caller with a mix of old and new records.
    JsonableData data;
    try {
        ReadList(root, "_strings", data._strings, ReadString);
        ReadList(root, "_ints", data._ints, ReadInt);
        ReadList(root, "_bools", data._bools, ReadBool);
        ReadList(root, "_doubles", data._doubles, ReadDouble);
        ReadList(root, "_vectors", data._vectors, ReadVector);
        ReadList(root, "_stringArrays", data._stringArrays,
                 [](const engine::Json& j) { return ReadArray<std::string>(j, ReadString); });
        ReadList(root, "_intArrays", data._intArrays,
                 [](const engine::Json& j) { return ReadArray<std::int32_t>(j, ReadInt); });
        ReadList(root, "_boolArrays", data._boolArrays,
                 [](const engine::Json& j) { return ReadArray<bool>(j, ReadBool); });
        ReadList(root, "_doubleArrays", data._doubleArrays,
                 [](const engine::Json& j) { return ReadArray<double>(j, ReadDouble); });
    } catch (const std::exception& e) {
        return Result::Fail(e.what());
    }
    out = std::move(data);
    return Result::Ok();
}

}  // namespace Kelvane::Saving
