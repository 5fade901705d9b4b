/*
 * Stores values in a byte stream as consecutive records, each a type name followed by JSON text,
 * and reads them back in the same order. The typed overloads pass through the templates of the
 * same name, with vectors travelling as a SerializeableVector2. The caller owns the stream and the
 * read offset, which moves on by one record after each successful read.
 */
#include "game/saving/SerializableSaveables.h"

#include <fmt/format.h>

#include "engine/core/World.h"

namespace Kelvane::Saving {

// Without a current world the line is dropped.
void SerializableSaveables::Log(const std::string& line) {
    if (engine::World* world = engine::World::Current()) world->Logger().Info(line);
}

std::string SerializableSaveables::TextOf(const SerializeableVector2& v) {
    return fmt::format("({:.2f}, {:.2f})", v.x, v.y);
}

void SerializableSaveables::RecordSerializer::WriteRecord(Bytes& stream, const std::string& typeName,
                                                          const engine::Json& value) const {
    BlobWriter w;
    w.WriteString(typeName);
    w.WriteString(value.dump());
    // The size has to be taken before the writer is moved from on the next line; only that many
    // bytes of the blob are appended.
    const std::size_t size = w.Position();
    Bytes blob = std::move(w).TakeBlob();
    stream.insert(stream.end(), blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(size));
}

Result SerializableSaveables::RecordSerializer::ReadRecord(const Bytes& stream, std::size_t& offset,
                                                           const std::string& typeName,
                                                           engine::Json& value) const {
    // A subspan that starts past the end is undefined behaviour, so this check must come first. An
    // offset equal to the size passes and leaves an empty span.
    if (offset > stream.size()) return Result::Fail("record offset past the end of the stream");
    BlobReader r(std::span<const std::uint8_t>(stream).subspan(offset));
    std::string type, text;
    if (Result res = r.ReadString(type); !res) return res;
    if (Result res = r.ReadString(text); !res) return res;
    if (type != typeName) return Result::Fail("record holds a " + type + ", not a " + typeName);
    engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded()) return Result::Fail("record text is not valid JSON");
    value = std::move(j);
    // The reader counts from the start of its subspan, so its position is added: a 25-byte record
    // at offset 40 moves the offset to 65. This comes after every check, so a failed read changes
    // neither `offset` nor `value`.
    offset += r.Position();
    return Result::Ok();
}

void SerializableSaveables::Serialize(Bytes& stream, const RecordSerializer& serializer, std::int32_t value) {
    Log("Serializing int: " + std::to_string(value));
    // The explicit template argument matters: a plain call would prefer this non-template overload
    // and recurse without end.
    Serialize<std::int32_t>(stream, serializer, value);
}

void SerializableSaveables::Serialize(Bytes& stream, const RecordSerializer& serializer, float value) {
    Serialize<float>(stream, serializer, value);
}

void SerializableSaveables::Serialize(Bytes& stream, const RecordSerializer& serializer,
                                      const engine::Vector2& value) {
    const SerializeableVector2 carrier(value);
    Log("Serializing vector2: " + TextOf(carrier));
    Serialize<SerializeableVector2>(stream, serializer, carrier);
}

Result SerializableSaveables::Deserialize(const Bytes& stream, std::size_t& offset,
                                          const RecordSerializer& serializer, std::int32_t& value) {
    return Deserialize<std::int32_t>(stream, offset, serializer, value);
}

Result SerializableSaveables::Deserialize(const Bytes& stream, std::size_t& offset,
                                          const RecordSerializer& serializer, float& value) {
    return Deserialize<float>(stream, offset, serializer, value);
}

Result SerializableSaveables::Deserialize(const Bytes& stream, std::size_t& offset,
                                          const RecordSerializer& serializer, engine::Vector2& value) {
    SerializeableVector2 carrier;
    // Reading into the carrier first keeps the caller's vector unchanged when the record fails.
    if (Result r = Deserialize<SerializeableVector2>(stream, offset, serializer, carrier); !r) return r;
    value = carrier.Deserialize();
    return Result::Ok();
}

}  // namespace Kelvane::Saving
