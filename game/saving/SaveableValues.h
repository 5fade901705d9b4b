// The typed saveable value objects: a key and a current Value that can store itself into a save
// file's key table, the preferences store or the JSON export. The initial value given at
// construction is the only default a value object has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/saving/SaveableProperty.h"
#include "game/saving/ValueCodecs.h"

namespace Kelvane::Saving {

template <class T>
class SaveableValue final : public SaveableProperties<T> {
public:
    using ValueType = T;

    SaveableValue(std::string key, T initialValue)
        : SaveableProperties<T>(std::move(key)), Value(std::move(initialValue)) {}

    T Value;

    Result InternalSave(SaverInterface& saver) override { return this->DefaultInternalSave(saver, *this); }
    Result InternalLoad(SaverInterface& saver) override {
        return this->DefaultInternalLoad(saver, Value, *this);
    }
    Result InternalSavePref(engine::Preferences& prefs) override {
        return ValueCodec<T>::SavePref(prefs, this->_path, Value);
    }
    Result InternalLoadPref(engine::Preferences& prefs) override {
        return ValueCodec<T>::LoadPref(prefs, this->_path, Value);
    }
    void AddToJsonable(JsonableData& data) const override {
        ValueCodec<T>::AddJson(data, this->_path, Value);
    }
    void FromJsonable(const JsonableData& data) override {
        ValueCodec<T>::FromJson(data, this->_path, Value);
    }

    Result Serialize(Bytes& bytes) const override {
        BlobWriter writer;
        ValueCodec<T>::Encode(writer, Value);
        bytes = std::move(writer).TakeBlob();
        return Result::Ok();
    }
    Result Deserialize(std::span<const std::uint8_t> bytes, T& value) const override {
        BlobReader reader(bytes);
        return ValueCodec<T>::Decode(reader, value);
    }
};

using SaveableBool = SaveableValue<bool>;
using SaveableInt = SaveableValue<std::int32_t>;
using SaveableFloat = SaveableValue<float>;
using SaveableLong = SaveableValue<std::int64_t>;
using SaveableString = SaveableValue<std::string>;
using SaveableVector2 = SaveableValue<engine::Vector2>;
using SaveableVector3 = SaveableValue<engine::Vector3>;
using SaveableBoolArray = SaveableValue<std::vector<bool>>;
using SaveableIntArray = SaveableValue<std::vector<std::int32_t>>;
using SaveableFloatArray = SaveableValue<std::vector<float>>;
using SaveableLongArray = SaveableValue<std::vector<std::int64_t>>;

}  // namespace Kelvane::Saving
