// The JSON export form of saveable values: nine lists of key/value records, one per value kind.
// Floats and longs travel as doubles, so a long beyond 2^53 comes back rounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/saving/Result.h"

namespace Kelvane::Saving {

struct JsonableBase {
    std::string Key;
};
struct JsonableString : JsonableBase {
    std::string Value;
};
struct JsonableInt : JsonableBase {
    std::int32_t Value = 0;
};
struct JsonableBool : JsonableBase {
    bool Value = false;
};
struct JsonableDouble : JsonableBase {
    double Value = 0.0;
};
struct JsonableVector : JsonableBase {
    engine::Vector3 Value{0.f};
};
struct JsonableStringArray : JsonableBase {
    std::vector<std::string> Value;
};
struct JsonableIntArray : JsonableBase {
    std::vector<std::int32_t> Value;
};
struct JsonableBoolArray : JsonableBase {
    std::vector<bool> Value;
};
struct JsonableDoubleArray : JsonableBase {
    std::vector<double> Value;
};

class JsonableData {
public:
    // Each Add appends a record to the matching list; duplicates are not checked.
    void Add(const std::string& key, const std::string& value);
    void Add(const std::string& key, const char* value) { Add(key, std::string(value ? value : "")); }
    void Add(const std::string& key, std::int32_t value);
    void Add(const std::string& key, bool value);
    void Add(const std::string& key, double value);
    void Add(const std::string& key, float value) { Add(key, static_cast<double>(value)); }
    void Add(const std::string& key, std::int64_t value) { Add(key, static_cast<double>(value)); }
    void Add(const std::string& key, const engine::Vector3& value);
    void Add(const std::string& key, const std::vector<std::string>& value);
    void Add(const std::string& key, const std::vector<std::int32_t>& value);
    void Add(const std::string& key, const std::vector<bool>& value);
    void Add(const std::string& key, const std::vector<double>& value);
    void Add(const std::string& key, const std::vector<float>& value);
    void Add(const std::string& key, const std::vector<std::int64_t>& value);

    // The first record with the key, converted back (double to float, or to a 64-bit integer by
    // truncation). With no such record the value becomes its zero form and the result is false.
    bool TryGet(const std::string& key, std::string& value) const;
    bool TryGet(const std::string& key, std::int32_t& value) const;
    bool TryGet(const std::string& key, bool& value) const;
    bool TryGet(const std::string& key, double& value) const;
    bool TryGet(const std::string& key, float& value) const;
    bool TryGet(const std::string& key, std::int64_t& value) const;
    bool TryGet(const std::string& key, engine::Vector3& value) const;
    bool TryGet(const std::string& key, std::vector<std::string>& value) const;
    bool TryGet(const std::string& key, std::vector<std::int32_t>& value) const;
    bool TryGet(const std::string& key, std::vector<bool>& value) const;
    bool TryGet(const std::string& key, std::vector<double>& value) const;
    bool TryGet(const std::string& key, std::vector<float>& value) const;
    bool TryGet(const std::string& key, std::vector<std::int64_t>& value) const;

    // The JSON text: one object with the nine lists as arrays of {"Key", "Value"} objects.
    std::string Json() const;
    // Parses JSON text; a missing list is empty. On failure `out` is unchanged.
    static Result FromJson(const std::string& text, JsonableData& out);

    std::vector<JsonableString> _strings;
    std::vector<JsonableInt> _ints;
    std::vector<JsonableBool> _bools;
    std::vector<JsonableDouble> _doubles;
    std::vector<JsonableVector> _vectors;
    std::vector<JsonableStringArray> _stringArrays;
    std::vector<JsonableIntArray> _intArrays;
    std::vector<JsonableBoolArray> _boolArrays;
    std::vector<JsonableDoubleArray> _doubleArrays;
};

// Conversions used on the way back from a double; out-of-range values saturate.
float DoubleToFloat(double value);
std::int64_t DoubleToInt64(double value);

}  // namespace Kelvane::Saving
