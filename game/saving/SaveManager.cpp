#include "game/saving/SaveManager.h"

#include "engine/core/Paths.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "game/saving/DateTicks.h"
#include "game/saving/SaveFileFormat.h"
#include "game/saving/SaveFileRecovery.h"
#include "game/saving/SaveNotice.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SavingInternal.h"

namespace engine {

// The manager's date value in scene data: {"_path": "UD", "Value": 0}.
template <>
struct FieldCodec<Kelvane::Saving::SaveableLong> {
    // Both fields are optional: a missing one leaves what the value passed in already holds.
    static void Read(const Json& j, Kelvane::Saving::SaveableLong& value, LoadContext&) {
        if (!j.is_object()) throw std::invalid_argument("expected {\"_path\": key, \"Value\": number}");
        if (j.contains("_path")) value.SetPath(j.at("_path").get<std::string>());
        if (j.contains("Value")) value.Value = j.at("Value").get<std::int64_t>();
    }
    static Json Write(const Kelvane::Saving::SaveableLong& value) {
        return Json{{"_path", value.Path()}, {"Value", value.Value}};
    }
};

}  // namespace engine

namespace Kelvane::Saving {

SaveManager* SaveManager::Instance() {
    engine::World* world = engine::World::Current();
    return world ? Instance(*world) : nullptr;
}

SaveManager* SaveManager::Instance(engine::World& world) {
    return world.Registry().Get<SaveManager>();
}

void SaveManager::Register(engine::World& world) {
    world.Types()
        .Register<SaveManager>("SaveManager")
        .Field("_savePath", &SaveManager::_savePath)
        .Field("_customSaveables", &SaveManager::_customSaveables)
        .Field("_updateDate", &SaveManager::_updateDate)
        .Field("_autoLoad", &SaveManager::_autoLoad)
        .Method("Save", &SaveManager::SaveFromScene)
        .Method("DeleteSave", &SaveManager::DeleteSaveFromScene);
}

std::string SaveManager::AbsoluteSavePath() const {
    return GetWorld().GetPaths().persistentDataPath + "/" + _savePath;
}

engine::Log& SaveManager::Logger() const {
    return GetWorld().Logger();
}

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : "; ") + l;
    return out;
}

// The last part of a failure ("No space left on device"), short enough for the screen.
std::string ShortReason(const std::string& error) {
    // Takes what follows the last ": ", so "cannot write x: No space left" gives "No space left".
    // Text without that mark is returned whole.
    const auto colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

const char* const kHeldElsewhere =
    "another game process holds the data folder, so this one does not write the save";

}  // namespace

// The order matters: the saver needs its path before the folder is held, because the clean-up of
// leftovers uses it, and readOnly_ must be settled before Load decides whether it may create or
// copy files.
void SaveManager::Awake() {
    engine::World& world = GetWorld();
    if (SaveManager* other = Instance(world); other && other != this) {
        // Marks the second manager so that its Update, quit and OnDestroy return early and leave
        // the first one's registry entry and save alone.
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<SaveManager>(this);
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());

    _saverInterface = SaverInterface(AbsoluteSavePath());
    HoldDataFolder();
    if (_autoLoad) (void)Load();
    // Keeps the date as the file had it, or the scene's value without auto-load, before later
    // saves stamp a new one. After a failed auto-load it stays 0.
    if (!_autoLoad || loaded_) _loadDate = _updateDate.Value;
    // Only a table that was read from disk may be written back at start-up: without a load
    // (no auto-load, or a file that could not be read) the write would put defaults over the save.
    if (loaded_ && !readOnly_) (void)SaveInteral(true, false);
}

void SaveManager::HoldDataFolder() {
    engine::Log& log = Logger();
    const std::string folder = GetWorld().GetPaths().persistentDataPath;
    std::string detail;
    switch (folderLock_.TryHold(folder, &detail)) {
        case engine::FolderLock::Status::Held:
            // Holding the folder, no other writer can be mid-write: what is left was cut short
            // by a game that was stopped while writing.
            if (int n = engine::RemoveLeftoverTemporaryFiles(_saverInterface.Path()))
                log.Infof("Removed {} unfinished save write(s) left by a game that stopped mid-write", n);
            break;
        case engine::FolderLock::Status::HeldElsewhere:
            // Nothing clears this flag again, so the manager stays a reader for its whole life,
            // even if the other game quits.
            readOnly_ = true;
            log.Warning("Another Crewfall is using the data folder " + folder + " (" + detail +
                        "); this one plays without writing the save");
            break;
        case engine::FolderLock::Status::Failed:
            // Without a lock the game still saves: refusing would lose every session's progress
            // on a file system that has no locks.
            log.Warning("The data folder " + folder + " could not be locked (" + detail + "); saving anyway");
            break;
    }
}

void SaveManager::Update() {
    if (duplicate_) return;
    // The write comes on the frame after the wait runs out. With a wait of 1.0 and frames of 0.4 s
    // it goes 0.6, 0.2, -0.2, and the fourth frame writes.
    if (_currentSaveRate > 0.f) {
        _currentSaveRate -= GetWorld().Time().UnscaledDeltaTime();
    } else if (_savePending) {
        // Cleared before the call, because a failing write sets it again; clearing it afterwards
        // would lose the retry.
        _savePending = false;
        (void)SaveInteral(false, true);
    }
}

void SaveManager::OnApplicationQuit() {
    if (duplicate_ || readOnly_) return;
    if (!loaded_) {
        // As at start-up: the values were never read from the file, so writing them would put
        // defaults over the player's progress.
        Logger().Info("The save file was never loaded; quitting without writing it");
        return;
    }
    (void)SaveInteral(true, true);
}

void SaveManager::OnDestroy() {
    if (duplicate_) return;
    GetWorld().Registry().Clear<SaveManager>(this);
    folderLock_.Release();
}

Result SaveManager::SaveInteral(bool force, bool date) {
    OnSaveAttempt.Invoke();
    if (readOnly_) return Result::Fail(kHeldElsewhere);  // said once, at start-up
    if (!force && _currentSaveRate > 0.f) {
        // Ok here means accepted, not yet on disk. Requests made during the wait share this one
        // flag, so they end in a single write, which Update makes a dated one.
        _savePending = true;
        return Result::Ok();
    }
    _currentSaveRate = _saveRate;
    Result r = date ? Save(_saverInterface) : SaveNoDate(_saverInterface);
    if (!r) {
        // Keep the request: the data goes to disk on a later frame, once the retry wait is over.
        _savePending = true;
        // Replaces the normal cooldown set above with the longer or shorter wait that the retry
        // state asks for.
        _currentSaveRate = ReportWriteFailure(r);
        return r;
    }
    if (retry_.Succeeded()) Logger().Info("Saving works again: the progress is on disk");
    OnSave.Invoke();
    return r;
}

float SaveManager::ReportWriteFailure(const Result& failure) {
    bool newCause = false;
    const float wait = retry_.Failed(failure.Error(), newCause);
    if (newCause) {
        Logger().Errorf("Saving failed: {} (trying again less and less often, at least every {:.0f} s)",
                        failure.Error(), SaveWriteRetry::kMaxDelay);
        ShowNotice("Your progress could not be saved: " + ShortReason(failure.Error()));
    }
    return wait;
}

void SaveManager::ShowNotice(const std::string& text) {
    // With no provider in the world the line is dropped; the failure has been logged by then.
    if (auto* notice = GetWorld().Provider<game::ISaveNotice>("the save-problem notice"))
        notice->ShowSaveNotice(text);
}

Result SaveManager::Load() {
    engine::Log& log = Logger();
    const std::string& path = _saverInterface.Path();
    const bool exists = SavingInternal::FileExists(path);
    if (!exists && !readOnly_) {
        log.Info("Creating Save file for the first time");
        SaverInterface empty(path);
        if (Result r = WriteTable(empty); !r) log.Error(r.Error());
    }
    log.Info("Loading data");
    Bytes bytes;
    if (exists) {
        if (Result r = ReadWholeFile(path, bytes); !r) {
            log.Error("Save file could not be read: " + r.Error());
            return r;
        }
    }
    std::vector<std::string> problems;
    _saverInterface.SavedKeys() = SalvageSaveFile(bytes, problems);
    LoadValues(_saverInterface, problems);
    loaded_ = true;
    if (problems.empty()) return Result::Ok();

    log.Error("Save file " + path + " is damaged: " + Joined(problems) +
              ". The values that could be read are loaded; the others keep their defaults");
    ShowNotice("Your saved progress was damaged; what could be read is loaded");
    damagedBytes_ = std::move(bytes);
    damagedPending_ = true;
    // The process that holds the folder keeps the copy; this one never writes.
    if (!readOnly_)
        if (Result r = KeepDamagedCopy(); !r)
            log.Error("Save file " + path + ": " + r.Error() +
                      "; it is not written over until a copy is kept");
    return Result::Ok();
}

// Runs after a damaged load and again before each write to the save's own path, so a copy that
// failed is retried then. The flag and the bytes are dropped only once the copy exists.
Result SaveManager::KeepDamagedCopy() {
    if (!damagedPending_) return Result::Ok();
    std::string copy;
    if (Result r = SetAsideDamagedSave(_saverInterface.Path(), damagedBytes_, copy); !r) return r;
    Logger().Warning("The damaged save file was kept as " + copy);
    damagedPending_ = false;
    damagedBytes_ = Bytes();
    return Result::Ok();
}

// Adds to the caller's list instead of stopping. When Load passes in the list of file faults, a
// single value that does not decode therefore makes the whole file count as damaged and be set
// aside.
void SaveManager::LoadValues(SaverInterface& saver, std::vector<std::string>& problems) {
    auto note = [&](const Result& r) {
        if (!r) problems.push_back("value " + r.Error() + " (it keeps its default)");
    };
    note(_updateDate.Load(saver));
    for (const auto& value : _customSaveables)
        if (value) note(value->Load(saver));
}

Result SaveManager::Load(SaverInterface& saver) {
    std::vector<std::string> problems;
    LoadValues(saver, problems);
    return problems.empty() ? Result::Ok() : Result::Fail(Joined(problems));
}

Result SaveManager::Save(SaverInterface& saver) {
    // Stamped before StoreValues, which puts the date in the table along with the other values. A
    // write that fails leaves the new stamp in place.
    _updateDate.Value = tickSource_ ? tickSource_() : LocalNowTicks();
    return StoreValues(saver);
}

Result SaveManager::SaveNoDate(SaverInterface& saver) {
    return StoreValues(saver);
}

// The first value that fails to store ends the call before the file is touched, though values
// stored earlier stay changed in the table.
Result SaveManager::StoreValues(SaverInterface& saver) {
    if (Result r = _updateDate.Save(saver); !r) return r;
    for (const auto& value : _customSaveables)
        if (value)
            if (Result r = value->Save(saver); !r) return r;
    return WriteTable(saver);
}

Result SaveManager::WriteTable(SaverInterface& saver) {
    if (readOnly_) return Result::Fail(kHeldElsewhere);
    if (saver.Path() == _saverInterface.Path()) {
        if (Result r = CheckUnreadFile(); !r) return r;
        if (Result r = KeepDamagedCopy(); !r) return r;
    }
    return saver.Save();
}

Result SaveManager::CheckUnreadFile() {
    // A loaded file was checked by the load; one this manager never read (no auto-load, or a
    // read that failed) is checked before the first write, so nothing that is not a well-formed
    // save is lost to it.
    if (loaded_ || fileChecked_) return Result::Ok();
    const std::string& path = _saverInterface.Path();
    Bytes bytes;
    if (SavingInternal::FileExists(path)) {
        if (Result r = ReadWholeFile(path, bytes); !r)
            return r.WithContext("the save file is not written over before it can be read");
        SaveTable table;
        if (Result r = ParseSaveFile(bytes, table); !r) {
            Logger().Error("Save file " + path + " is damaged: " + r.Error() +
                           "; it is set aside before it is written over");
            damagedBytes_ = std::move(bytes);
            damagedPending_ = true;
        }
    }
    fileChecked_ = true;
    return Result::Ok();
}

Result SaveManager::DeleteSave() {
    if (readOnly_) return Result::Fail(kHeldElsewhere);
    Result r = SavingInternal::DeleteFile(_saverInterface.Path());
    if (!r) Logger().Error(r.Error());
    // The player asked for the save to go, damaged or not.
    damagedPending_ = false;
    damagedBytes_ = Bytes();
    // The values are reset even when the file could not be deleted; the returned result still
    // carries that failure.
    _updateDate.Value = 0;
    for (const auto& value : _customSaveables)
        if (value) value->ResetValues();
    return r;
}

}  // namespace Kelvane::Saving
