// The in-memory key table of a save file: key to byte blob, enumerated in the order keys were
// first added (the order the file is written in). Keys are case-sensitive and compared bytewise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/saving/ByteCodec.h"

namespace Kelvane::Saving {

class SaveTable {
public:
    struct Entry {
        std::string key;
        Bytes blob;
    };

    bool Contains(std::string_view key) const { return index_.find(key) != index_.end(); }
    // The key's blob, or null when the key is not in the table.
    const Bytes* Find(std::string_view key) const;
    // Appends a new key; false (and nothing changed) when the key is present already.
    bool Add(std::string key, Bytes blob);
    // Replaces an existing key's blob in place, or appends the key at the end.
    void Set(std::string_view key, Bytes blob);
    void Clear();

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

}  // namespace Kelvane::Saving
