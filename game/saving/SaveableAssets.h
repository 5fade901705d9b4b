// Value assets: data objects that hold a key and a default and own one value object for the
// whole run. Designers reference them from settings assets and register them with the save
// manager; gameplay reads Value() and writes through Saveable().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"
#include "game/saving/SaveableValues.h"

namespace Kelvane::Saving {

class SaveableAsset {
public:
    virtual ~SaveableAsset() = default;

    const std::string& Path() const { return _path; }
    void SetPath(std::string key) { _path = std::move(key); }
    bool IsInitialised() const { return _init; }
    // The asset's type name as written in data ("SaveableAssetInt").
    virtual const char* TypeName() const = 0;

    // Makes the value object on first use; every entry point below calls it first.
    void BaseInit() {
        if (!_init) {
            _init = true;
            Init();
        }
    }
    Result Load(SaverInterface& saver) {
        BaseInit();
        return LoadInternal(saver);
    }
    Result Save(SaverInterface& saver) {
        BaseInit();
        return SaveInternal(saver);
    }
    void AddToJsonable(JsonableData& data) {
        BaseInit();
        AddToJsonableInternal(data);
    }
    void FromJsonable(const JsonableData& data) {
        BaseInit();
        FromJsonableInternal(data);
    }

    // Puts the asset default back into the value object; the file is not touched.
    virtual void ResetValues() {}
    // Reads "_path" and "_defaultValue" from asset data; on failure the asset is unchanged.
    virtual Result ReadData(const engine::Json& data) = 0;

protected:
    virtual void Init() {}
    virtual void AddToJsonableInternal(JsonableData& data) = 0;
    virtual void FromJsonableInternal(const JsonableData& data) = 0;
    virtual Result LoadInternal(SaverInterface& saver) = 0;
    virtual Result SaveInternal(SaverInterface& saver) = 0;

    std::string _path;
    bool _init = false;
};

template <class T>
class SaveableAssetOf final : public SaveableAsset {
public:
    using ValueType = T;

    explicit SaveableAssetOf(std::string key = {}, T defaultValue = {})
        : _defaultValue(std::move(defaultValue)) {
        _path = std::move(key);
    }

    const char* TypeName() const override { return ValueCodec<T>::kAssetType; }
    const T& DefaultValue() const { return _defaultValue; }
    // Asset data: changes the default of an asset that has not been used yet.
    void SetDefaultValue(T value) { _defaultValue = std::move(value); }

    SaveableValue<T>& Saveable() {
        BaseInit();
        return *_saveable;
    }
    const T& Value() {
        BaseInit();
        return _saveable->Value;
    }

    void ResetValues() override {
        BaseInit();
        _saveable->Value = _defaultValue;
    }

    Result ReadData(const engine::Json& data) override {
        if (!data.is_object()) return Result::Fail("a value asset is an object");
        std::string key = _path;
        T value = _defaultValue;
        if (data.contains("_path")) {
            if (!data["_path"].is_string() || data["_path"].get_ref<const std::string&>().empty())
                return Result::Fail("\"_path\" must be a non-empty key");
            key = data["_path"].get<std::string>();
        }
        if (data.contains("_defaultValue"))
            if (Result r = ValueCodec<T>::FromData(data["_defaultValue"], value); !r)
                return r.WithContext("\"_defaultValue\"");
        _path = std::move(key);
        _defaultValue = std::move(value);
        return Result::Ok();
    }

protected:
    void Init() override { _saveable = std::make_unique<SaveableValue<T>>(_path, _defaultValue); }
    void AddToJsonableInternal(JsonableData& data) override { _saveable->AddToJsonable(data); }
    void FromJsonableInternal(const JsonableData& data) override { _saveable->FromJsonable(data); }
    Result LoadInternal(SaverInterface& saver) override { return _saveable->Load(saver); }
    Result SaveInternal(SaverInterface& saver) override { return _saveable->Save(saver); }

private:
    T _defaultValue;
    std::unique_ptr<SaveableValue<T>> _saveable;
};

using SaveableAssetBool = SaveableAssetOf<bool>;
using SaveableAssetInt = SaveableAssetOf<std::int32_t>;
using SaveableAssetFloat = SaveableAssetOf<float>;
using SaveableAssetLong = SaveableAssetOf<std::int64_t>;
using SaveableAssetString = SaveableAssetOf<std::string>;
using SaveableAssetVector2 = SaveableAssetOf<engine::Vector2>;
using SaveableAssetVector3 = SaveableAssetOf<engine::Vector3>;
using SaveableAssetBoolArray = SaveableAssetOf<std::vector<bool>>;
using SaveableAssetIntArray = SaveableAssetOf<std::vector<std::int32_t>>;
using SaveableAssetFloatArray = SaveableAssetOf<std::vector<float>>;

// A new asset of the named type ("SaveableAssetInt"), or null for an unknown type name.
std::shared_ptr<SaveableAsset> MakeSaveableAsset(std::string_view typeName);
// Builds an asset from its data: {"type": "SaveableAssetInt", "_path": "...", "_defaultValue": ...}.
Result ReadSaveableAsset(const engine::Json& data, std::shared_ptr<SaveableAsset>& out);

}  // namespace Kelvane::Saving
