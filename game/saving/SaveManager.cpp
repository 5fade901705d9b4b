#include "game/saving/SaveManager.h"

#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "game/saving/DateTicks.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SavingInternal.h"

namespace engine {

// The manager's date value in scene data: {"_path": "UD", "Value": 0}.
template <>
struct FieldCodec<Kelvane::Saving::SaveableLong> {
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

void SaveManager::Awake() {
    engine::World& world = GetWorld();
    if (SaveManager* other = Instance(world); other && other != this) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<SaveManager>(this);
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());

    _saverInterface = SaverInterface(AbsoluteSavePath());
    bool loaded = false;
    if (_autoLoad) loaded = Load().IsOk();
    if (!_autoLoad || loaded) _loadDate = _updateDate.Value;
    // Only a table that was read from disk may be written back at start-up: without a load
    // (no auto-load, or a file that did not parse) the write would put defaults over the save.
    if (loaded) (void)SaveInteral(true, false);
}

void SaveManager::Update() {
    if (duplicate_) return;
    if (_currentSaveRate > 0.f) {
        _currentSaveRate -= GetWorld().Time().UnscaledDeltaTime();
    } else if (_savePending) {
        _savePending = false;
        (void)SaveInteral(false, true);
    }
}

void SaveManager::OnApplicationQuit() {
    if (duplicate_) return;
    (void)SaveInteral(true, true);
}

void SaveManager::OnDestroy() {
    if (!duplicate_) GetWorld().Registry().Clear<SaveManager>(this);
}

Result SaveManager::SaveInteral(bool force, bool date) {
    OnSaveAttempt.Invoke();
    if (!force && _currentSaveRate > 0.f) {
        _savePending = true;
        return Result::Ok();
    }
    _currentSaveRate = _saveRate;
    Result r = date ? Save(_saverInterface) : SaveNoDate(_saverInterface);
    if (!r) {
        // Keep the request: the data goes to disk on a later frame once the cooldown is over.
        _savePending = true;
        Logger().Error("Saving failed: " + r.Error());
        return r;
    }
    OnSave.Invoke();
    return r;
}

Result SaveManager::Load() {
    engine::Log& log = Logger();
    const std::string& path = _saverInterface.Path();
    if (!SavingInternal::FileExists(path)) {
        log.Info("Creating Save file for the first time");
        if (Result r = SavingInternal::SerializeSaveFile(path, SaveTable{}); !r) log.Error(r.Error());
    }
    log.Info("Loading data");
    if (Result r = _saverInterface.Load(); !r) {
        log.Error("Save file could not be read: " + r.Error());
        return r;
    }
    if (Result r = Load(_saverInterface); !r) {
        log.Error("Save file value could not be read: " + r.Error());
        return r;
    }
    return Result::Ok();
}

Result SaveManager::Load(SaverInterface& saver) {
    if (Result r = _updateDate.Load(saver); !r) return r;
    for (const auto& value : _customSaveables)
        if (value)
            if (Result r = value->Load(saver); !r) return r;
    return Result::Ok();
}

Result SaveManager::Save(SaverInterface& saver) {
    _updateDate.Value = tickSource_ ? tickSource_() : LocalNowTicks();
    return StoreValues(saver);
}

Result SaveManager::SaveNoDate(SaverInterface& saver) {
    return StoreValues(saver);
}

Result SaveManager::StoreValues(SaverInterface& saver) {
    if (Result r = _updateDate.Save(saver); !r) return r;
    for (const auto& value : _customSaveables)
        if (value)
            if (Result r = value->Save(saver); !r) return r;
    return saver.Save();
}

Result SaveManager::DeleteSave() {
    Result r = SavingInternal::DeleteFile(_saverInterface.Path());
    if (!r) Logger().Error(r.Error());
    _updateDate.Value = 0;
    for (const auto& value : _customSaveables)
        if (value) value->ResetValues();
    return r;
}

}  // namespace Kelvane::Saving
