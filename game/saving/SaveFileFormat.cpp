#include "game/saving/SaveFileFormat.h"

namespace Kelvane::Saving {

namespace {

// Whether whole, clean entries run from a standard-size blob starting at `blobStart` to the end.
bool EntriesFollowAStandardBlob(std::span<const std::uint8_t> bytes, std::size_t blobStart) {
    const std::size_t next = blobStart + BlobWriter::kInitialCapacity;
    if (next > bytes.size()) return false;
    SaveTable rest;
    return ParseSaveFile(bytes.subspan(next), rest).IsOk();
}

// One pass over the entries. Strict, it stops at the first fault; salvaging, it keeps what can be
// trusted: everything before a cut or impossible length (after one the next entry's start is
// unknown, unless the rest reads cleanly after a standard-size blob), and the first copy of a
// duplicated key (each entry carries its own length, so the entries after a duplicate are still
// where they should be).
Result ReadEntries(std::span<const std::uint8_t> bytes, SaveTable& table,
                   std::vector<std::string>* problems) {
    BlobReader reader(bytes);
    while (!reader.AtEnd()) {
        const std::size_t entryStart = reader.Position();
        std::string key;
        if (Result r = reader.ReadString(key); !r)
            return r.WithContext("key of the entry at byte " + std::to_string(entryStart));
        const std::string shown = "'" + EscapedKey(key) + "'";
        std::int32_t length = 0;
        if (Result r = reader.ReadInt32(length); !r) return r.WithContext("blob length of key " + shown);
        // A length past the end would swallow every later entry into this blob: the file was cut
        // or the length overwritten, and either way the blob's bytes are not this value's.
        Result impossible = Result::Ok();
        if (length < 0)
            impossible = Result::Fail("negative blob length " + std::to_string(length) + " for key " + shown);
        else if (static_cast<std::size_t>(length) > reader.Remaining())
            impossible = Result::Fail("blob length " + std::to_string(length) + " for key " + shown +
                                      " at byte " + std::to_string(entryStart) + " runs past the end of the file (" +
                                      std::to_string(reader.Remaining()) + " bytes left)");
        if (!impossible) {
            if (!problems || !EntriesFollowAStandardBlob(bytes, reader.Position())) return impossible;
            // Nearly every blob is the writer's 256-byte buffer: when the rest of the file reads
            // cleanly from there on, only this entry's length was hit, and the later values stay.
            problems->push_back(impossible.Error() + "; this entry is dropped and the entries after its usual " +
                                std::to_string(BlobWriter::kInitialCapacity) + "-byte blob are read");
            (void)reader.TakeUpTo(BlobWriter::kInitialCapacity);
            continue;
        }
        auto blob = reader.TakeUpTo(static_cast<std::size_t>(length));
        if (!table.Add(key, Bytes(blob.begin(), blob.end()))) {
            Result duplicate =
                Result::Fail("duplicate key " + shown + " at byte " + std::to_string(entryStart));
            if (!problems) return duplicate;
            problems->push_back(duplicate.Error());
        }
    }
    return Result::Ok();
}

}  // namespace

std::string EscapedKey(std::string_view key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(key.size());
    for (const char ch : key) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '\'') {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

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
