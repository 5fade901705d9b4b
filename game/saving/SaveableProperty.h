// The base of every saveable value object: a key and the hooks that store the value into a save
// file's key table, the preferences store or the JSON export records. The base hooks do nothing;
// the typed values in SaveableValues.h fill them in.
#pragma once

#include <string>

#include "game/saving/SaverInterface.h"

namespace engine {
class Preferences;
}

namespace Kelvane::Saving {

class JsonableData;

template <class T>
class SaveablePropertyBase {
public:
    explicit SaveablePropertyBase(std::string path) : _path(std::move(path)) {}
    virtual ~SaveablePropertyBase() = default;

    const std::string& Path() const { return _path; }
    void SetPath(std::string key) { _path = std::move(key); }
    bool Exists(const SaverInterface& saver) const { return saver.KeyExists(_path); }

    Result Save(SaverInterface& saver) { return InternalSave(saver); }
    Result Load(SaverInterface& saver) { return InternalLoad(saver); }
    // The preferences-store route. Without a stored preference the value does not change.
    Result Save(engine::Preferences& prefs) { return InternalSavePref(prefs); }
    Result Load(engine::Preferences& prefs);
    // The same on the current world's preferences store.
    Result Save();
    Result Load();

    virtual Result InternalSave(SaverInterface&) { return Result::Ok(); }
    virtual Result InternalSavePref(engine::Preferences&) { return Result::Ok(); }
    virtual Result InternalLoad(SaverInterface&) { return Result::Ok(); }
    virtual Result InternalLoadPref(engine::Preferences&) { return Result::Ok(); }
    virtual void LoadDefaultValue() {}
    virtual void AddToJsonable(JsonableData&) const {}
    virtual void FromJsonable(const JsonableData&) {}

protected:
    Result DefaultInternalSave(SaverInterface& saver, const SerializedSaveable<T>& value) {
        return saver.Write<T>(_path, value);
    }
    // The current value is the fallback, so a missing key changes nothing.
    Result DefaultInternalLoad(SaverInterface& saver, T& value, const SerializedSaveable<T>& serializer) {
        return saver.Read<T>(_path, value, serializer);
    }

    std::string _path;
};

// A value that is also its own serializer. Its own Serialize and Deserialize are not implemented;
// every concrete value overrides them.
template <class T>
class SaveableProperties : public SaveablePropertyBase<T>, public SerializedSaveable<T> {
public:
    explicit SaveableProperties(std::string path) : SaveablePropertyBase<T>(std::move(path)) {}

    Result Serialize(Bytes&) const override { return Result::Fail("Serialize is not implemented"); }
    Result Deserialize(std::span<const std::uint8_t>, T&) const override {
        return Result::Fail("Deserialize is not implemented");
    }
};

}  // namespace Kelvane::Saving

#include "engine/core/Preferences.h"
#include "engine/core/World.h"

namespace Kelvane::Saving {

template <class T>
Result SaveablePropertyBase<T>::Load(engine::Preferences& prefs) {
    if (prefs.HasKey(_path)) return InternalLoadPref(prefs);
    LoadDefaultValue();
    return Result::Ok();
}

template <class T>
Result SaveablePropertyBase<T>::Save() {
    engine::World* world = engine::World::Current();
    if (!world) return Result::Fail("no world to save preference '" + _path + "' in");
    return Save(world->Prefs());
}

template <class T>
Result SaveablePropertyBase<T>::Load() {
    engine::World* world = engine::World::Current();
    if (!world) return Result::Fail("no world to load preference '" + _path + "' from");
    return Load(world->Prefs());
}

}  // namespace Kelvane::Saving
