/*
 * Implements the dynamic values carried in messages: their type names, the two keyed containers
 * and a text form. Both containers keep entries in insertion order and search them linearly, and
 * Set replaces an existing key in place, which keeps keys unique. They differ in equality:
 * Dictionary compares entries in order, PropertyTable ignores order. Value::ToString visits the
 * stored alternative and recurses through arrays and containers.
 */
#include "net/protocol/Value.h"

#include <fmt/format.h>

namespace net {

const char* ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Null:
            return "null";
        case ValueType::Bool:
            return "bool";
        case ValueType::Byte:
            return "byte";
        case ValueType::Short:
            return "short";
        case ValueType::Int:
            return "int";
        case ValueType::Long:
            return "long";
        case ValueType::Float:
            return "float";
        case ValueType::Double:
            return "double";
        case ValueType::String:
            return "string";
        case ValueType::Vector3:
            return "vector3";
        case ValueType::ByteArray:
            return "byte[]";
        case ValueType::IntArray:
            return "int[]";
        case ValueType::ObjectArray:
            return "object[]";
        case ValueType::Dictionary:
            return "dictionary";
        case ValueType::PropertyTable:
            return "properties";
        case ValueType::Custom:
            return "custom";
    }
    // Reached only by a number outside the enum, such as one cast from a byte. Without a default
    // case, compilers can warn when a new ValueType is not handled.
    return "?";
}

// The result points into entries_, so don't hold it across a Set that adds a key or an Erase. A
// key stored with a null value is still found: the pointer is then non-null and the Value it
// points to is null.
const Value* Dictionary::Find(const Value& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* Dictionary::Find(const Value& key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// Replacing a value keeps the entry's position, which matters because equality and ToString follow
// entry order.
void Dictionary::Set(Value key, Value value) {
    if (Value* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::Erase(const Value& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// Order counts: {1: a, 2: b} differs from {2: b, 1: a}, even though every lookup gives the same
// answer.
bool Dictionary::operator==(const Dictionary& other) const {
    return entries_ == other.entries_;
}

// Going through Set means a key listed twice ends up once, at its first position with its last
// value.
PropertyTable::PropertyTable(std::initializer_list<std::pair<PropertyKey, Value>> entries) {
    for (const auto& e : entries)
        Set(e.first, e.second);
}

const Value* PropertyTable::Find(const PropertyKey& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* PropertyTable::Find(const PropertyKey& key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// A null value is stored like any other here; only Merge reads null as a removal.
void PropertyTable::Set(PropertyKey key, Value value) {
    if (Value* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool PropertyTable::Erase(const PropertyKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// Applies a partial update: a null value removes the key, other values add or replace it, and keys
// not named stay as they are. {a: 1, b: 2} merged with {a: null, c: 3} gives {b: 2, c: 3}.
// Removing a key that is absent does nothing. `update` must be a different table, since entries_
// changes during the loop.
void PropertyTable::Merge(const PropertyTable& update) {
    for (const auto& [key, value] : update.entries_) {
        if (value.IsNull())
            Erase(key);
        else
            Set(key, value);
    }
}

// Equal sizes plus a match for every entry here is enough because keys are unique, so no reverse
// pass is needed. {a: 1, b: 2} equals {b: 2, a: 1}.
bool PropertyTable::operator==(const PropertyTable& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (const auto& [key, value] : entries_) {
        const Value* theirs = other.Find(key);
        if (!theirs || !(*theirs == value)) return false;
    }
    return true;
}

namespace {

// Quotes keep the two key kinds apart: the byte key 5 prints as 5, the string key as "5".
std::string KeyText(const PropertyKey& key) {
    if (const auto* s = std::get_if<std::string>(&key)) return fmt::format("\"{}\"", *s);
    return fmt::format("{}", std::get<uint8_t>(key));
}

template <typename T>
std::string JoinNumbers(const std::vector<T>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += fmt::format("{}{}", i ? ", " : "", +items[i]);
    return out + "]";
}

}  // namespace

// Text for people to read, with no parser for it here: strings are quoted but not escaped.
// Suffixes tell the numeric types apart, so a 5 prints as 5b (byte), 5s (short), 5 (int), 5L
// (long), 5f (float) or 5d (double). The visitor needs an overload for each alternative of v_.
std::string Value::ToString() const {
    struct Printer {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(uint8_t v) const { return fmt::format("{}b", v); }
        std::string operator()(int16_t v) const { return fmt::format("{}s", v); }
        std::string operator()(int32_t v) const { return fmt::format("{}", v); }
        std::string operator()(int64_t v) const { return fmt::format("{}L", v); }
        std::string operator()(float v) const { return fmt::format("{}f", v); }
        std::string operator()(double v) const { return fmt::format("{}d", v); }
        std::string operator()(const std::string& v) const { return fmt::format("\"{}\"", v); }
        std::string operator()(const Vector3& v) const { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
        std::string operator()(const ByteArray& v) const { return "bytes" + JoinNumbers(v); }
        std::string operator()(const IntArray& v) const { return "ints" + JoinNumbers(v); }
        std::string operator()(const ObjectArray& v) const {
            std::string out = "[";
            for (size_t i = 0; i < v.size(); ++i)
                out += (i ? ", " : "") + v[i].ToString();
            return out + "]";
        }
        std::string operator()(const Dictionary& v) const {
            std::string out = "{";
            bool first = true;
            // Keys are Values too and print with their suffix, so a byte key 1 shows as 1b here
            // but as 1 in a PropertyTable.
            for (const auto& [k, val] : v.Entries()) {
                out += (first ? "" : ", ") + k.ToString() + ": " + val.ToString();
                first = false;
            }
            return out + "}";
        }
        std::string operator()(const PropertyTable& v) const {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, val] : v.Entries()) {
                out += (first ? "" : ", ") + KeyText(k) + ": " + val.ToString();
                first = false;
            }
            return out + "}";
        }
        std::string operator()(const CustomValue& v) const {
            return fmt::format("custom{}{}", v.code, JoinNumbers(v.bytes));
        }
    };
    return std::visit(Printer{}, v_);
}

}  // namespace net
