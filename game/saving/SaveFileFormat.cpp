#include "game/saving/SaveFileFormat.h"

namespace Kelvane::Saving {

namespace {

// One pass over the entries. Strict, it stops at the first fault; salvaging, it keeps what can be
// trusted: everything before a cut or impossible length (after one the next entry's start is
// unknown), and the first copy of a duplicated key (each entry carries its own length, so the
// entries after a duplicate are still where they should be).
Result ReadEntries(std::span<const std::uint8_t> bytes, SaveTable& table,
                   std::vector<std::string>* problems) {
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
        if (!table.Add(key, Bytes(blob.begin(), blob.end()))) {
            Result duplicate =
                Result::Fail("duplicate key '" + key + "' at byte " + std::to_string(entryStart));
            if (!problems) return duplicate;
            problems->push_back(duplicate.Error());
        }
    }
    return Result::Ok();
}

}  // namespace

Result ParseSaveFile(std::span<const std::uint8_t> bytes, SaveTable& out) {
    SaveTable table;
    if (Result r = ReadEntries(bytes, table, nullptr); !r) return r;
    out = std::move(table);
    return Result::Ok();
}

SaveTable SalvageSaveFile(std::span<const std::uint8_t> bytes, std::vector<std::string>& problems) {
    SaveTable table;
    if (Result r = ReadEntries(bytes, table, &problems); !r) problems.push_back(r.Error());
    return table;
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
