#include "game/saving/SaveFileFormat.h"

namespace Kelvane::Saving {

Result ParseSaveFile(std::span<const std::uint8_t> bytes, SaveTable& out) {
    SaveTable table;
    BlobReader reader(bytes);
    while (!reader.AtEnd()) {
        const std::size_t entryStart = reader.Position();
        std::string key;
        if (Result r = reader.ReadString(key); !r)
            return r.WithContext("key of the entry at byte " + std::to_string(entryStart));
        std::int32_t length = 0;
        if (Result r = reader.ReadInt32(length); !r) return r.WithContext("blob length of key '" + key + "'");
        if (length < 0)
            return Result::Fail("negative blob length " + std::to_string(length) + " for key '" + key + "'");
        auto blob = reader.TakeUpTo(static_cast<std::size_t>(length));
        if (!table.Add(key, Bytes(blob.begin(), blob.end())))
            return Result::Fail("duplicate key '" + key + "'");
    }
    out = std::move(table);
    return Result::Ok();
}

Bytes EncodeSaveFile(const SaveTable& table) {
    std::size_t size = 0;
    for (const auto& e : table.Entries())
        size += e.key.size() + 5 + 4 + e.blob.size();
    Bytes out;
    out.reserve(size);
    for (const auto& e : table.Entries()) {
        Append7BitLength(out, static_cast<std::uint32_t>(e.key.size()));
        out.insert(out.end(), e.key.begin(), e.key.end());
        AppendInt32(out, static_cast<std::int32_t>(e.blob.size()));
        out.insert(out.end(), e.blob.begin(), e.blob.end());
    }
    return out;
}

}  // namespace Kelvane::Saving
