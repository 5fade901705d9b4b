// The standard values the room service carries: the payloads of raised events, RPC arguments,
// instantiation data and custom properties. One variant type, cheap to copy for small values, with
// tables that keep insertion order so every machine iterates them alike.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace net {

// Wire tags; docs/protocol.md lists them. Never renumber: they are the wire format.
enum class ValueType : uint8_t {
    Null = 0,
    Bool = 1,
    Byte = 2,
    Short = 3,
    Int = 4,
    Long = 5,
    Float = 6,
    Double = 7,
    String = 8,
    Vector3 = 9,
    ByteArray = 10,
    IntArray = 11,
    ObjectArray = 12,
    Dictionary = 13,
    PropertyTable = 14,
    Custom = 15,
};

const char* ValueTypeName(ValueType type);

struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

// A value of a custom wire type: its code, its wire bytes and (when this machine registered the code)
// the decoded object. Two custom values are equal when code and bytes are.
struct CustomValue {
    uint8_t code = 0;
    std::vector<uint8_t> bytes;
    std::any object;
    bool operator==(const CustomValue& other) const { return code == other.code && bytes == other.bytes; }
};

class Value;
using ByteArray = std::vector<uint8_t>;
using IntArray = std::vector<int32_t>;
using ObjectArray = std::vector<Value>;

// Value -> Value map in insertion order (small: a handful of entries in practice).
class Dictionary {
public:
    using Entry = std::pair<Value, Value>;
    const Value* Find(const Value& key) const;
    Value* Find(const Value& key);
    void Set(Value key, Value value);
    bool Erase(const Value& key);
    size_t Size() const;
    bool Empty() const;
    void Clear();
    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<Entry>& Entries() { return entries_; }
    bool operator==(const Dictionary& other) const;

private:
    std::vector<Entry> entries_;
};

// Keys of property tables: a short string (the game's "TT", "De", ...) or a byte.
using PropertyKey = std::variant<std::string, uint8_t>;

// Custom properties of a room or player. Insertion order; a null value in an update removes the key.
class PropertyTable {
public:
    using Entry = std::pair<PropertyKey, Value>;
    PropertyTable() = default;
    PropertyTable(std::initializer_list<std::pair<PropertyKey, Value>> entries);
    const Value* Find(const PropertyKey& key) const;
    Value* Find(const PropertyKey& key);
    bool Contains(const PropertyKey& key) const { return Find(key) != nullptr; }
    void Set(PropertyKey key, Value value);
    bool Erase(const PropertyKey& key);
    // Applies an update: null values remove their keys, the others are set.
    void Merge(const PropertyTable& update);
    size_t Size() const;
    bool Empty() const;
    void Clear();
    const std::vector<Entry>& Entries() const { return entries_; }
    bool operator==(const PropertyTable& other) const;

private:
    std::vector<Entry> entries_;
};

class Value {
public:
    using Storage =
        std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double, std::string,
                     Vector3, ByteArray, IntArray, ObjectArray, Dictionary, PropertyTable, CustomValue>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(uint8_t v) : v_(v) {}
    Value(int16_t v) : v_(v) {}
    Value(int32_t v) : v_(v) {}
    Value(int64_t v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Vector3 v) : v_(v) {}
    Value(ByteArray v) : v_(std::move(v)) {}
    Value(IntArray v) : v_(std::move(v)) {}
    Value(ObjectArray v) : v_(std::move(v)) {}
    Value(Dictionary v) : v_(std::move(v)) {}
    Value(PropertyTable v) : v_(std::move(v)) {}
    Value(CustomValue v) : v_(std::move(v)) {}

    ValueType Type() const { return static_cast<ValueType>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }

    template <typename T>
    bool Is() const {
        return std::holds_alternative<T>(v_);
    }
    // Typed access: nullptr when the value holds another type (received data is never trusted).
    template <typename T>
    const T* TryGet() const {
        return std::get_if<T>(&v_);
    }
    template <typename T>
    T* TryGet() {
        return std::get_if<T>(&v_);
    }
    // The value or a fallback when the type differs.
    template <typename T>
    T GetOr(T fallback) const {
        const T* p = TryGet<T>();
        return p ? *p : fallback;
    }
    // A custom value's decoded object of type T, or nullptr.
    template <typename T>
    const T* CustomAs() const {
        const CustomValue* c = TryGet<CustomValue>();
        return c ? std::any_cast<T>(&c->object) : nullptr;
    }

    const Storage& Raw() const { return v_; }
    bool operator==(const Value& other) const { return v_ == other.v_; }

    // Short readable form for logs ("[byte 3, str "TT"]").
    std::string ToString() const;

private:
    Storage v_;
};

// Defined here, where Value is complete (the tables hold Values).
inline size_t Dictionary::Size() const {
    return entries_.size();
}
inline bool Dictionary::Empty() const {
    return entries_.empty();
}
inline void Dictionary::Clear() {
    entries_.clear();
}
inline size_t PropertyTable::Size() const {
    return entries_.size();
}
inline bool PropertyTable::Empty() const {
    return entries_.empty();
}
inline void PropertyTable::Clear() {
    entries_.clear();
}

}  // namespace net
