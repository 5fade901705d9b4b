// Self-describing object records for single values in a byte stream, with a log line per value.
// No game path uses them and the save file never holds their records; they stay for tools.
// A record is the value's type name and its JSON text, both as length-prefixed UTF-8.
#pragma once

#include <sstream>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "game/saving/ByteCodec.h"

namespace Kelvane::Saving {

class SerializableSaveables {
public:
    // The carrier of a 2-float vector in a record.
    struct SerializeableVector2 {
        float x = 0.f;
        float y = 0.f;
        SerializeableVector2() = default;
        explicit SerializeableVector2(const engine::Vector2& v) : x(v.x), y(v.y) {}
        engine::Vector2 Deserialize() const { return {x, y}; }
    };

    // Writes and reads records; the type name checks that a record is read back as what it was.
    class RecordSerializer {
    public:
        void WriteRecord(Bytes& stream, const std::string& typeName, const engine::Json& value) const;
        // Reads the record at `offset` and moves `offset` past it.
        Result ReadRecord(const Bytes& stream, std::size_t& offset, const std::string& typeName,
                          engine::Json& value) const;
    };

    static void Serialize(Bytes& stream, const RecordSerializer& serializer, std::int32_t value);
    static void Serialize(Bytes& stream, const RecordSerializer& serializer, float value);
    static void Serialize(Bytes& stream, const RecordSerializer& serializer, const engine::Vector2& value);
    // Any type with JSON conversions and a text form.
    template <class T>
    static void Serialize(Bytes& stream, const RecordSerializer& serializer, const T& value) {
        Log("Serializing generic: " + TextOf(value));
        serializer.WriteRecord(stream, TypeNameOf<T>(), ToJson(value));
    }

    static Result Deserialize(const Bytes& stream, std::size_t& offset, const RecordSerializer& serializer,
                              std::int32_t& value);
    static Result Deserialize(const Bytes& stream, std::size_t& offset, const RecordSerializer& serializer,
                              float& value);
    static Result Deserialize(const Bytes& stream, std::size_t& offset, const RecordSerializer& serializer,
                              engine::Vector2& value);
    template <class T>
    static Result Deserialize(const Bytes& stream, std::size_t& offset, const RecordSerializer& serializer,
                              T& value) {
        engine::Json j;
        if (Result r = serializer.ReadRecord(stream, offset, TypeNameOf<T>(), j); !r) return r;
        try {
            value = FromJson<T>(j);
        } catch (const std::exception& e) {
            return Result::Fail(std::string("record holds no ") + TypeNameOf<T>() + ": " + e.what());
        }
        return Result::Ok();
    }

    static std::string TextOf(const SerializeableVector2& v);
    template <class T>
    static std::string TextOf(const T& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

private:
    static void Log(const std::string& line);
    template <class T>
    static const char* TypeNameOf() {
        if constexpr (std::is_same_v<T, SerializeableVector2>)
            return "SerializeableVector2";
        else if constexpr (std::is_same_v<T, std::int32_t>)
            return "int";
        else if constexpr (std::is_same_v<T, float>)
            return "float";
        else
            return typeid(T).name();
    }
    template <class T>
    static engine::Json ToJson(const T& value) {
        if constexpr (std::is_same_v<T, SerializeableVector2>)
            return engine::Json{{"x", value.x}, {"y", value.y}};
        else
            return engine::Json(value);
    }
    template <class T>
    static T FromJson(const engine::Json& j) {
        if constexpr (std::is_same_v<T, SerializeableVector2>) {
            SerializeableVector2 v;
            v.x = j.at("x").get<float>();
            v.y = j.at("y").get<float>();
            return v;
        } else {
            return j.get<T>();
        }
    }
};

}  // namespace Kelvane::Saving
