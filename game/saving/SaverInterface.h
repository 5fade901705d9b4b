// The in-memory copy of one save file's key table. Values read and write their blobs here, and
// the table goes to disk as a whole on Save().
#pragma once

#include <string>
#include <string_view>

#include "game/saving/SaveFileFormat.h"
#include "game/saving/SaveTable.h"
#include "game/saving/SerializedSaveable.h"

namespace Kelvane::Saving {

class SaverInterface {
public:
    SaverInterface() = default;
    explicit SaverInterface(std::string path) : _path(std::move(path)) {}

    const std::string& Path() const { return _path; }

    // Replaces the table with the file's content; on failure the table is unchanged.
    Result Load();
    Result Save() const;
    bool KeyExists(std::string_view key) const { return _savedKeys.Contains(key); }
    // Deletes the file and empties the table.
    Result DeleteFile();

    // Stores the value's bytes under the key: replaced in place, or appended for a new key.
    template <class T>
    Result Write(std::string_view key, const SerializedSaveable<T>& value) {
        Bytes blob;
        if (Result r = value.Serialize(blob); !r) return r.WithContext("key '" + EscapedKey(key) + "'");
        _savedKeys.Set(key, std::move(blob));
        return Result::Ok();
    }

    // When the key is in the table, decodes its blob into `value`; otherwise `value` stays as it
    // is (the caller's current value is the default). A blob that does not decode fails and
    // leaves `value` unchanged.
    template <class T>
    Result Read(std::string_view key, T& value, const SerializedSaveable<T>& serializer) const {
        const Bytes* blob = _savedKeys.Find(key);
        if (!blob) return Result::Ok();
        T decoded{};
        if (Result r = serializer.Deserialize(*blob, decoded); !r)
            return r.WithContext("key '" + EscapedKey(key) + "'");
        value = std::move(decoded);
        return Result::Ok();
    }

    SaveTable& SavedKeys() { return _savedKeys; }
    const SaveTable& SavedKeys() const { return _savedKeys; }

private:
    std::string _path;
    SaveTable _savedKeys;
};

}  // namespace Kelvane::Saving
