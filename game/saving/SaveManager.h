// The save manager: one scene object that lives for the whole run. At creation it holds the data
// folder (one game process at a time), loads the save file and every registered value; from then
// on it writes the table back on request, at most once a second (unscaled time), stamping each
// dated write under "UD". The quit writes at once. A damaged file is set aside before anything is
// written over it, and a failing write is retried less and less often (docs/savefile.md).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/FolderLock.h"
#include "game/saving/SaveWriteRetry.h"
#include "game/saving/SaveableAssets.h"

namespace engine {
class Log;
class World;
}  // namespace engine

namespace Kelvane::Saving {

class SaveManager : public engine::Component {
public:
    class Settings;

    // The world's live manager, or null.
    static SaveManager* Instance();
    static SaveManager* Instance(engine::World& world);
    // Registers "SaveManager" and its scene fields in the world's type table.
    static void Register(engine::World& world);

    // The persistent-data folder, "/", and the file name.
    std::string AbsoluteSavePath() const;
    const std::vector<std::shared_ptr<SaveableAsset>>& CustomSaveables() const { return _customSaveables; }
    // Scene setting, for managers built in code; read at creation.
    void SetCustomSaveables(std::vector<std::shared_ptr<SaveableAsset>> values) {
        _customSaveables = std::move(values);
    }
    void SetSavePath(std::string fileName) { _savePath = std::move(fileName); }
    void SetAutoLoad(bool autoLoad) { _autoLoad = autoLoad; }
    SaveableLong& UpdateDate() { return _updateDate; }
    std::int64_t LoadDate() const { return _loadDate; }
    SaverInterface& GetSaverInterface() { return _saverInterface; }
    bool SavePending() const { return _savePending; }
    float CurrentSaveRate() const { return _currentSaveRate; }
    // True once the file has been read (or found missing and created); until then nothing, not
    // even the quit, writes over it.
    bool Loaded() const { return loaded_; }
    // True when another game process holds the data folder: this one loads the save but never
    // writes it, so the two cannot corrupt each other's progress.
    bool ReadOnly() const { return readOnly_; }
    // True while a damaged file waits to be set aside (writes wait with it).
    bool DamagedCopyPending() const { return damagedPending_; }
    const SaveWriteRetry& WriteRetry() const { return retry_; }

    // A dated save request; the only call gameplay code makes after setting a value.
    Result Save(bool force) { return SaveInteral(force, true); }
    // The request logic: at once when forced or no cooldown runs, otherwise deferred to the end
    // of the cooldown. A write that fails stays pending and is tried again after a wait that
    // doubles with each failure (SaveWriteRetry); it is logged, and shown to the player through
    // "the save-problem notice", once per cause.
    Result SaveInteral(bool force, bool date);

    // Loads the file now: creates an empty one on a first run, then reads it into the table and
    // loads the date and every registered value. A damaged file loads what can be read (see
    // SalvageSaveFile; a value that does not decode keeps its default, the ones after it still
    // load) and is set aside beside the save. Fails only for a file that cannot be read at all.
    Result Load();
    // Loads the date, then every registered value; one that does not decode keeps its value and
    // the rest still load. The failure names every value that did not.
    Result Load(SaverInterface& saver);
    // Stamps the date, stores it and every registered value, writes the file.
    Result Save(SaverInterface& saver);
    // The same, keeping the date value as it is.
    Result SaveNoDate(SaverInterface& saver);
    // Deletes the file and resets the date and every registered value to its default; the
    // in-memory table is kept, so the next write puts the reset values over their old entries.
    Result DeleteSave();

    template <class T>
    bool DataExist(const SaveablePropertyBase<T>& value) const {
        return _saverInterface.KeyExists(value.Path());
    }
    // Reconciles a stored array with a table whose length changed since the file was written.
    template <class T>
    std::vector<T> NormalizeSaveableArray(const SaveablePropertyBase<std::vector<T>>& value,
                                          const std::vector<T>& saved, const std::vector<T>& original) const;

    // Batch operations for value objects that are not registered.
    template <class V>
    Result Load(const std::vector<V*>& values) {
        return CustomLoad(values, _saverInterface);
    }
    template <class V>
    Result Save(const std::vector<V*>& values) {
        return CustomSave(values, _saverInterface);
    }
    template <class V>
    Result CustomLoad(const std::vector<V*>& values, SaverInterface& saver);
    template <class V>
    Result CustomSave(const std::vector<V*>& values, SaverInterface& saver);

    // Raised after each actual write of the file.
    engine::Callback<> OnSave;
    // Raised at the start of every save request, written or deferred.
    engine::Callback<> OnSaveAttempt;

    // Where dated writes take their time stamp; the local wall clock unless a test sets one.
    void SetTickSource(std::function<std::int64_t()> source) { tickSource_ = std::move(source); }

    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    Result StoreValues(SaverInterface& saver);
    // Every write of a table goes through here: refused while another process holds the data
    // folder, and not before a damaged file has been set aside.
    Result WriteTable(SaverInterface& saver);
    void LoadValues(SaverInterface& saver, std::vector<std::string>& problems);
    void HoldDataFolder();
    Result KeepDamagedCopy();
    Result CheckUnreadFile();
    float ReportWriteFailure(const Result& failure);
    void ShowNotice(const std::string& text);
    engine::Log& Logger() const;
    // Scene-callable forms (scene events call methods that return nothing).
    void SaveFromScene(bool force) { (void)Save(force); }
    void DeleteSaveFromScene() { (void)DeleteSave(); }

    std::string _savePath = "company.dat";
    std::vector<std::shared_ptr<SaveableAsset>> _customSaveables;
    SaveableLong _updateDate{"UD", 0};
    std::int64_t _loadDate = 0;
    bool _autoLoad = true;
    SaverInterface _saverInterface;
    float _saveRate = 1.0f;
    bool _savePending = false;
    float _currentSaveRate = 0.f;

    bool duplicate_ = false;
    bool loaded_ = false;
    bool readOnly_ = false;
    bool damagedPending_ = false;
    bool fileChecked_ = false;  // a file this manager did not load was looked at before a write
    Bytes damagedBytes_;  // the damaged file as read, until a copy is kept
    engine::FolderLock folderLock_;
    SaveWriteRetry retry_;
    std::function<std::int64_t()> tickSource_;
};

template <class T>
std::vector<T> SaveManager::NormalizeSaveableArray(const SaveablePropertyBase<std::vector<T>>& value,
                                                   const std::vector<T>& saved,
                                                   const std::vector<T>& original) const {
    if (!DataExist(value)) return original;
    if (saved.size() == original.size()) return saved;
    std::vector<T> out(original.size());
    for (std::size_t i = 0; i < original.size(); ++i)
        out[i] = i < saved.size() ? saved[i] : original[i];
    return out;
}

template <class V>
Result SaveManager::CustomLoad(const std::vector<V*>& values, SaverInterface& saver) {
    for (V* v : values)
        if (v)
            if (Result r = v->Load(saver); !r) return r;
    return Result::Ok();
}

template <class V>
Result SaveManager::CustomSave(const std::vector<V*>& values, SaverInterface& saver) {
    for (V* v : values)
        if (v)
            if (Result r = v->Save(saver); !r) return r;
    return WriteTable(saver);
}

}  // namespace Kelvane::Saving
