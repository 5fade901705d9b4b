// How each saveable value type is written: its file blob, its preferences-store form, its JSON
// export list and its form in asset data. One specialisation per type keeps the typed value and
// asset classes a single template each.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Preferences.h"
#include "game/saving/ByteCodec.h"
#include "game/saving/JsonableData.h"

namespace Kelvane::Saving {

// Converts each supported value type between its typed form and four outside forms: blob bytes,
// preference entries, the JSON export list and asset data. The general template is left undefined,
// so using it with an unlisted type fails to compile. Scalars and strings carry their own
// conversions, while vectors and arrays inherit them from a shared base and add just an asset type
// name. The codecs hold no state and put no type tag in the blob, so a reader must ask for the
// type that was written. Problems found in the blob, preference and asset forms come back as a
// Result; the export list calls return nothing.
template <class T>
struct ValueCodec;

namespace detail {

// The store refuses keys and texts that are not UTF-8 (and logs which).
inline Result Stored(bool stored, const std::string& key) {
    if (stored) return Result::Ok();
    return Result::Fail("preference '" + key + "' was refused by the preferences store (not UTF-8 text)");
}

// Shared by both preference directions of ArrayCodec, so saving and loading an array fail with the
// same message.
inline Result ArraysNotInPrefs() {
    return Result::Fail("Arrays cannot be saved to the preferences store");
}

// Scalars that the blob, JSON and asset forms treat alike.
template <class T>
struct ScalarBlob;
template <>
struct ScalarBlob<bool> {
    static void Write(BlobWriter& w, bool v) { w.WriteBool(v); }
    static Result Read(BlobReader& r, bool& v) { return r.ReadBool(v); }
    // The bytes one element takes in a blob. ArrayCodec::Decode divides by it to check a count
    // before allocating, so it must match what Write puts out.
    static constexpr std::size_t kSize = 1;
};
template <>
struct ScalarBlob<std::int32_t> {
    static void Write(BlobWriter& w, std::int32_t v) { w.WriteInt32(v); }
    static Result Read(BlobReader& r, std::int32_t& v) { return r.ReadInt32(v); }
    static constexpr std::size_t kSize = 4;
};
template <>
struct ScalarBlob<float> {
    static void Write(BlobWriter& w, float v) { w.WriteFloat(v); }
    static Result Read(BlobReader& r, float& v) { return r.ReadFloat(v); }
    static constexpr std::size_t kSize = 4;
};
template <>
struct ScalarBlob<std::int64_t> {
    static void Write(BlobWriter& w, std::int64_t v) { w.WriteInt64(v); }
    static Result Read(BlobReader& r, std::int64_t& v) { return r.ReadInt64(v); }
    static constexpr std::size_t kSize = 8;
};

// Reads a value of asset data with nlohmann, turning its exceptions into a Result.
template <class T>
Result FromData(const engine::Json& j, T& value) {
    // nlohmann throws on a wrong type, and the codecs' callers expect a Result, so the exception
    // ends here and its text becomes the error.
    try {
        T v = j.get<T>();
        // Assigned only after the conversion has succeeded, so a failed read leaves the caller's
        // value as it was.
        value = std::move(v);
        return Result::Ok();
    } catch (const std::exception& e) {
        return Result::Fail(e.what());
    }
}

}  // namespace detail

template <>
struct ValueCodec<bool> {
    static constexpr const char* kAssetType = "SaveableAssetBool";
    static void Encode(BlobWriter& w, bool v) { w.WriteBool(v); }
    static Result Decode(BlobReader& r, bool& v) { return r.ReadBool(v); }
    static Result SavePref(engine::Preferences& p, const std::string& key, bool v) {
        // The store is given an int for a bool: 1 for true and 0 for false.
        return detail::Stored(p.SetInt(key, v ? 1 : 0), key);
    }
    static Result LoadPref(engine::Preferences& p, const std::string& key, bool& v) {
        // Any non-zero int reads as true. A key without a value falls back to 0 and so reads as
        // false, not as an error.
        v = p.GetInt(key, 0) != 0;
        return Result::Ok();
    }
    static void AddJson(JsonableData& d, const std::string& key, bool v) { d.Add(key, v); }
    static void FromJson(const JsonableData& d, const std::string& key, bool& v) { d.TryGet(key, v); }
    static Result FromData(const engine::Json& j, bool& v) {
        // Only a JSON true or false passes; 0 and 1 are refused rather than converted.
        if (!j.is_boolean()) return Result::Fail("expected true or false");
        v = j.get<bool>();
        return Result::Ok();
    }
};

template <>
struct ValueCodec<std::int32_t> {
    static constexpr const char* kAssetType = "SaveableAssetInt";
    static void Encode(BlobWriter& w, std::int32_t v) { w.WriteInt32(v); }
    static Result Decode(BlobReader& r, std::int32_t& v) { return r.ReadInt32(v); }
    static Result SavePref(engine::Preferences& p, const std::string& key, std::int32_t v) {
        return detail::Stored(p.SetInt(key, v), key);
    }
    static Result LoadPref(engine::Preferences& p, const std::string& key, std::int32_t& v) {
        // The fallback of 0 means a key that was never stored cannot be told apart from a stored
        // 0.
        v = p.GetInt(key, 0);
        return Result::Ok();
    }
    static void AddJson(JsonableData& d, const std::string& key, std::int32_t v) { d.Add(key, v); }
    static void FromJson(const JsonableData& d, const std::string& key, std::int32_t& v) { d.TryGet(key, v); }
    static Result FromData(const engine::Json& j, std::int32_t& v) {
        // Checked before converting because nlohmann would turn other numbers and booleans into an
        // int without complaint: 2.7 would become 2, and true would become 1.
        if (!j.is_number_integer()) return Result::Fail("expected an integer");
        return detail::FromData(j, v);
    }
};

template <>
struct ValueCodec<float> {
    static constexpr const char* kAssetType = "SaveableAssetFloat";
    static void Encode(BlobWriter& w, float v) { w.WriteFloat(v); }
    static Result Decode(BlobReader& r, float& v) { return r.ReadFloat(v); }
    static Result SavePref(engine::Preferences& p, const std::string& key, float v) {
        return detail::Stored(p.SetFloat(key, v), key);
    }
    static Result LoadPref(engine::Preferences& p, const std::string& key, float& v) {
        v = p.GetFloat(key, 0.f);
        return Result::Ok();
    }
    static void AddJson(JsonableData& d, const std::string& key, float v) { d.Add(key, v); }
    static void FromJson(const JsonableData& d, const std::string& key, float& v) { d.TryGet(key, v); }
    static Result FromData(const engine::Json& j, float& v) {
        // Whole numbers are accepted as well, so 3 in asset data reads as 3.0. The check keeps out
        // booleans, which nlohmann would convert to 0 or 1.
        if (!j.is_number()) return Result::Fail("expected a number");
        return detail::FromData(j, v);
    }
};

template <>
struct ValueCodec<std::int64_t> {
    static constexpr const char* kAssetType = "SaveableAssetLong";
    static void Encode(BlobWriter& w, std::int64_t v) { w.WriteInt64(v); }
    static Result Decode(BlobReader& r, std::int64_t& v) { return r.ReadInt64(v); }
    // Longs do not fit the store's int, so they are kept as decimal text.
    static Result SavePref(engine::Preferences& p, const std::string& key, std::int64_t v) {
        return detail::Stored(p.SetString(key, std::to_string(v)), key);
    }
    static Result LoadPref(engine::Preferences& p, const std::string& key, std::int64_t& v) {
        const std::string text = p.GetString(key, "");
        std::int64_t parsed = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text has to be one number in range. "12x" stops at the x and fails, " 12"
        // fails on its leading space, and "9223372036854775808" is one above the largest value and
        // fails as out of range. Unlike the int and float codecs, which fall back to zero, empty
        // text is an error here.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty())
            return Result::Fail("preference '" + key + "' is not a decimal long: '" + text + "'");
        // Reached only after every check, so a bad text leaves v unchanged.
        v = parsed;
        return Result::Ok();
    }
    static void AddJson(JsonableData& d, const std::string& key, std::int64_t v) { d.Add(key, v); }
    static void FromJson(const JsonableData& d, const std::string& key, std::int64_t& v) { d.TryGet(key, v); }
    static Result FromData(const engine::Json& j, std::int64_t& v) {
        // Same reason as for the 32-bit codec: fractions and booleans would otherwise be converted
        // silently.
        if (!j.is_number_integer()) return Result::Fail("expected an integer");
        return detail::FromData(j, v);
    }
};

template <>
struct ValueCodec<std::string> {
    static constexpr const char* kAssetType = "SaveableAssetString";
    static void Encode(BlobWriter& w, const std::string& v) { w.WriteString(v); }
    static Result Decode(BlobReader& r, std::string& v) { return r.ReadString(v); }
    static Result SavePref(engine::Preferences& p, const std::string& key, const std::string& v) {
        return detail::Stored(p.SetString(key, v), key);
    }
    static Result LoadPref(engine::Preferences& p, const std::string& key, std::string& v) {
        v = p.GetString(key, "");
        return Result::Ok();
    }
    static void AddJson(JsonableData& d, const std::string& key, const std::string& v) { d.Add(key, v); }
    static void FromJson(const JsonableData& d, const std::string& key, std::string& v) { d.TryGet(key, v); }
    static Result FromData(const engine::Json& j, std::string& v) {
        // Numbers are not turned into text: 5 is refused where "5" is accepted.
        if (!j.is_string()) return Result::Fail("expected a string");
        v = j.get<std::string>();
        return Result::Ok();
    }
};

// Vectors keep their components under the key plus "X", "Y" (and "Z"); the bare key holds the
// text form and is what tells a stored vector apart from none.
template <glm::length_t L>
struct VectorCodec {
    using V = glm::vec<L, float, glm::defaultp>;
    // Components go out in index order with no count before them, since the type fixes how many
    // there are.
    static void Encode(BlobWriter& w, const V& v) {
        for (glm::length_t i = 0; i < L; ++i)
            w.WriteFloat(v[i]);
    }
    // Reads into a local vector first, so a blob that ends after the first component does not
    // leave v half changed.
    static Result Decode(BlobReader& r, V& v) {
        V out{0.f};
        for (glm::length_t i = 0; i < L; ++i)
            if (Result res = r.ReadFloat(out[i]); !res) return res;
        v = out;
        return Result::Ok();
    }
    // For key "pos" and the vector (1, 2) this stores "posX" = 1, "posY" = 2 and then "pos" =
    // "1.000000,2.000000". The axis table serves both sizes; a 2-component vector never reaches
    // "Z".
    static Result SavePref(engine::Preferences& p, const std::string& key, const V& v) {
        static constexpr const char* kAxes[] = {"X", "Y", "Z"};
        std::string text;
        for (glm::length_t i = 0; i < L; ++i) {
            p.SetFloat(key + kAxes[i], v[i]);
            text += (i ? "," : "") + std::to_string(v[i]);
        }
        return detail::Stored(p.SetString(key, text), key);
    }
    // Rebuilds the vector from the component keys and not from the text, so the text's six
    // decimals do not limit the precision. A component that is not stored reads as 0.
    static Result LoadPref(engine::Preferences& p, const std::string& key, V& v) {
        static constexpr const char* kAxes[] = {"X", "Y", "Z"};
        for (glm::length_t i = 0; i < L; ++i)
            v[i] = p.GetFloat(key + kAxes[i], 0.f);
        return Result::Ok();
    }
    // Both sizes go into the export list as a Vector3, and a 2-component vector leaves z at 0.
    // FromJson relies on the same widening and ignores the spare z.
    static void AddJson(JsonableData& d, const std::string& key, const V& v) {
        engine::Vector3 out{0.f};
        for (glm::length_t i = 0; i < L; ++i)
            out[i] = v[i];
        d.Add(key, out);
    }
    static void FromJson(const JsonableData& d, const std::string& key, V& v) {
        // Starts at zero because the result of TryGet is not looked at: v is overwritten with
        // whatever `in` holds afterwards.
        engine::Vector3 in{0.f};
        d.TryGet(key, in);
        for (glm::length_t i = 0; i < L; ++i)
            v[i] = in[i];
    }
    static Result FromData(const engine::Json& j, V& v) {
        // The length must match exactly, so [1, 2, 3] is refused for a Vector2 instead of losing
        // its last number. Wrong element types are left to the conversion below.
        if (!j.is_array() || j.size() != static_cast<size_t>(L))
            return Result::Fail("expected an array of " + std::to_string(L) + " numbers");
        return detail::FromData(j, v);
    }
};

template <>
struct ValueCodec<engine::Vector2> : VectorCodec<2> {
    static constexpr const char* kAssetType = "SaveableAssetVector2";
};
template <>
struct ValueCodec<engine::Vector3> : VectorCodec<3> {
    static constexpr const char* kAssetType = "SaveableAssetVector3";
};

// Arrays: a signed 32-bit element count, then each element in its scalar form.
template <class E>
struct ArrayCodec {
    using V = std::vector<E>;
    // The integers {7, 9} become the count 2 followed by 7 and 9, 12 bytes in all. An empty array
    // is just the count 0.
    static void Encode(BlobWriter& w, const V& v) {
        w.WriteInt32(static_cast<std::int32_t>(v.size()));
        for (const E& e : v)
            detail::ScalarBlob<E>::Write(w, e);
    }
    static Result Decode(BlobReader& r, V& v) {
        std::int32_t count = 0;
        if (Result res = r.ReadInt32(count); !res) return res;
        // Has to come before the casts to std::size_t, where a negative count would turn into a
        // huge one.
        if (count < 0) return Result::Fail("negative element count " + std::to_string(count));
        // Keeps a damaged count from causing a large allocation below. With 10 bytes left and
        // 4-byte elements, 10 / 4 allows a count of 2 and refuses 3. Dividing the remainder,
        // rather than multiplying the count, cannot overflow.
        if (static_cast<std::size_t>(count) > r.Remaining() / detail::ScalarBlob<E>::kSize)
            return Result::Fail("element count " + std::to_string(count) + " is larger than the blob holds");
        V out(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Read into a local because std::vector<bool> hands out proxy objects, which cannot
            // bind to the bool& that Read takes.
            E e{};
            if (Result res = detail::ScalarBlob<E>::Read(r, e); !res) return res;
            out[i] = e;
        }
        // The caller's array is replaced only once every element has been read.
        v = std::move(out);
        return Result::Ok();
    }
    // Present so that arrays offer the same functions as the other codecs; the typed classes can
    // call it and get an error instead of failing to compile.
    static Result SavePref(engine::Preferences&, const std::string&, const V&) {
        return detail::ArraysNotInPrefs();
    }
    static Result LoadPref(engine::Preferences&, const std::string&, V&) {
        return detail::ArraysNotInPrefs();
    }
    static void AddJson(JsonableData& d, const std::string& key, const V& v) { d.Add(key, v); }
    static void FromJson(const JsonableData& d, const std::string& key, V& v) { d.TryGet(key, v); }
    static Result FromData(const engine::Json& j, V& v) {
        if (!j.is_array()) return Result::Fail("expected an array");
        V out;
        // Each element goes through its own type's codec and is checked as strictly as a single
        // value. For an int array, [1, 2.5] fails at the second element with "expected an
        // integer", and v keeps its old content.
        for (const auto& e : j) {
            E value{};
            if (Result r = ValueCodec<E>::FromData(e, value); !r) return r;
            out.push_back(value);
        }
        v = std::move(out);
        return Result::Ok();
    }
};

template <>
struct ValueCodec<std::vector<bool>> : ArrayCodec<bool> {
    static constexpr const char* kAssetType = "SaveableAssetBoolArray";
};
template <>
struct ValueCodec<std::vector<std::int32_t>> : ArrayCodec<std::int32_t> {
    static constexpr const char* kAssetType = "SaveableAssetIntArray";
};
template <>
struct ValueCodec<std::vector<float>> : ArrayCodec<float> {
    static constexpr const char* kAssetType = "SaveableAssetFloatArray";
};
template <>
struct ValueCodec<std::vector<std::int64_t>> : ArrayCodec<std::int64_t> {
    static constexpr const char* kAssetType = "SaveableAssetLongArray";
};

}  // namespace Kelvane::Saving
