/*
 * Holds entries in a vector for file order and a map from key to vector position for lookup. Both
 * must change together: positions stay right because entries are only appended or all cleared.
 */
#include "game/saving/SaveTable.h"

namespace Kelvane::Saving {

const Bytes* SaveTable::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].blob;
}

bool SaveTable::Add(std::string key, Bytes blob) {
    if (Contains(key)) return false;
    // Indexed before the next line moves `key` away.
    index_.emplace(key, entries_.size());
    entries_.push_back(Entry{std::move(key), std::move(blob)});
    return true;
}

void SaveTable::Set(std::string_view key, Bytes blob) {
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second].blob = std::move(blob);
        return;
    }
    Add(std::string(key), std::move(blob));
}

void SaveTable::Clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace Kelvane::Saving
