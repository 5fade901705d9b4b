/*
 * Keeps one manager per world that turns two stored list indexes into a render scale and a frame
 * rate and hands them to the game cameras. Scene loads and unloads, and the manager's own waking,
 * each start a routine that waits a frame, gives the scene's eligible cameras a CameraSettings and
 * applies the choices. The setters store an index and apply at once, so the preferences, not a
 * member, hold the current choice. The codecs at the end read and write both lists as JSON.
 */
#include "game/runtime/GameSettingsManager.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/runtime/CameraSettings.h"

namespace game {

GameSettingsManager* GameSettingsManager::Instance(engine::World& world) {
    return world.Registry().Get<GameSettingsManager>();
}

void GameSettingsManager::Register(engine::World& world) {
    world.Types()
        .Register<GameSettingsManager>("GameSettingsManager")
        .Field("_resolutionSettings", &GameSettingsManager::_resolutionSettings)
        .Field("_fpsSettings", &GameSettingsManager::_fpsSettings)
        .Field("_cameraTags", &GameSettingsManager::_cameraTags)
        .Method("SetResolution", &GameSettingsManager::SetResolution)
        .Method("SetFPS", &GameSettingsManager::SetFPS)
        .Method("SetDefaultResolution", &GameSettingsManager::SetDefaultResolution)
        .Method("SetDefaultFps", &GameSettingsManager::SetDefaultFps);
    world.Types()
        .Register<CameraSettings>("CameraSettings")
        .Field("_autoApply", &CameraSettings::_autoApply)
        .Field("_fps", &CameraSettings::_fps)
        .Field("_resolution", &CameraSettings::_resolution)
        .Method("SetResolution", &CameraSettings::SetResolution)
        .Method("SetFrameRate", &CameraSettings::SetFrameRate);
}

void GameSettingsManager::Awake() {
    engine::World& world = GetWorld();
    GameSettingsManager* other = world.Registry().Get<GameSettingsManager>();
    // A manager already being destroyed does not count, so its successor can take the registry
    // slot. The flag makes OnDestroy skip its clean-up, because a duplicate never subscribed or
    // registered.
    if (other && other != this && !other->IsDestroying()) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<GameSettingsManager>(this);
    // The manager may sit on a child object, so the root of its hierarchy is what is kept across
    // loads.
    world.DontDestroyOnLoad(&GetTransform().Root().GetGameObject());
    loaded_ = world.Scenes().sceneLoaded.Add(
        [this](engine::Scene& scene, engine::LoadSceneMode) { StartRoutine(ApplyNextFrame(scene.Name())); });
    // A scene that outlives the one unloaded (the loader's next scene) may get its camera then.
    unloaded_ = world.Scenes().sceneUnloaded.Add([this](engine::Scene&) {
        if (engine::Scene* active = GetWorld().Scenes().GetActiveScene())
            StartRoutine(ApplyNextFrame(active->Name()));
    });
    // The scene that holds the manager finished loading before it woke.
    if (engine::Scene* active = world.Scenes().GetActiveScene()) StartRoutine(ApplyNextFrame(active->Name()));
}

void GameSettingsManager::OnDestroy() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    // Both handlers capture `this`, so they must not outlive the manager.
    world.Scenes().sceneLoaded.Remove(loaded_);
    world.Scenes().sceneUnloaded.Remove(unloaded_);
    world.Registry().Clear<GameSettingsManager>(this);
}

// Works from a name, held by value, because the scene may be unloaded while the routine waits; the
// lookup then finds nothing and the call ends quietly.
engine::Routine GameSettingsManager::ApplyNextFrame(std::string sceneName) {
    co_await engine::NextFrame{};
    if (engine::Scene* scene = GetWorld().Scenes().GetSceneByName(sceneName)) CollectAndApply(*scene);
}

void GameSettingsManager::CollectAndApply(engine::Scene& scene) {
    // Drops the references whose cameras went away with their scenes.
    std::erase_if(_cameraSettings, [](const auto& r) { return !r; });
    for (auto& object : scene.Objects()) {
        if (object->IsDestroying()) continue;
        engine::Camera* camera = object->GetComponent<engine::Camera>();
        // Cameras that draw into a texture keep their own settings. Skipping those that already
        // carry a CameraSettings lets this run repeatedly on one scene without adding a second.
        if (!camera || camera->targetTexture || camera->GetComponent<CameraSettings>()) continue;
        // An empty tag list accepts every camera; otherwise one matching tag is enough.
        if (!_cameraTags.empty() && std::none_of(_cameraTags.begin(), _cameraTags.end(),
                                                 [&](const std::string& t) { return object->CompareTag(t); }))
            continue;
        _cameraSettings.emplace_back(object->AddComponent<CameraSettings>());
    }
    Apply();
}

std::vector<CameraSettings*> GameSettingsManager::ManagedCameras() const {
    std::vector<CameraSettings*> out;
    for (auto& r : _cameraSettings)
        if (r) out.push_back(r.Get());
    return out;
}

void GameSettingsManager::Apply() {
    // Both lists must have entries, or neither choice is applied: StoredIndex answers 0 for an
    // empty list, which would index past its end.
    if (_resolutionSettings.empty() || _fpsSettings.empty()) return;
    const float scale = _resolutionSettings[static_cast<size_t>(Resolution())]._value;
    const int fps = _fpsSettings[static_cast<size_t>(FPS())]._value;
    // The pace is the game's, not a camera's: a screen without a game camera (the main menu,
    // whose menus draw on the UI alone) follows the choice at once too.
    GetWorld().targetFrameRate = fps;
    for (CameraSettings* c : ManagedCameras()) {
        c->SetResolution(scale);
        c->SetFrameRate(fps);
    }
}

// Returns an index within the list and repairs the preference on the way, so even a plain read may
// write. With three entries, a stored 1 is returned as it is, while 3, -1 or a missing key stores
// and returns 2. An empty list gives 0 and leaves the preference alone.
int GameSettingsManager::StoredIndex(const char* key, int readDefault, int count) {
    if (count <= 0) return 0;
    auto& prefs = GetWorld().Prefs();
    const int stored = prefs.GetInt(key, readDefault);
    if (prefs.HasKey(key) && stored >= 0 && stored < count) return stored;
    prefs.SetInt(key, count - 1);
    return count - 1;
}

int GameSettingsManager::Resolution() {
    return StoredIndex(RESOLUTION_PATH, 1, static_cast<int>(_resolutionSettings.size()));
}

int GameSettingsManager::FPS() {
    return StoredIndex(FPS_PATH, 30, static_cast<int>(_fpsSettings.size()));
}

// The index is stored unchecked; when Apply reads it back, an out-of-range one is replaced by the
// last entry.
void GameSettingsManager::SetResolution(int index) {
    GetWorld().Prefs().SetInt(RESOLUTION_PATH, index);
    Apply();
}

void GameSettingsManager::SetFPS(int index) {
    GetWorld().Prefs().SetInt(FPS_PATH, index);
    Apply();
}

// Does not apply anything itself. It has to run before the first Apply with filled lists, which
// stores an index for a missing key and so leaves nothing for a default to set.
void GameSettingsManager::SetDefaultResolution(int index) {
    if (!GetWorld().Prefs().HasKey(RESOLUTION_PATH)) GetWorld().Prefs().SetInt(RESOLUTION_PATH, index);
}

void GameSettingsManager::SetDefaultFps(int index) {
    if (!GetWorld().Prefs().HasKey(FPS_PATH)) GetWorld().Prefs().SetInt(FPS_PATH, index);
}

}  // namespace game

namespace engine {
namespace {
// Replaces the whole list: null gives an empty one, and a missing `_value` takes the fallback. The
// old entries are gone even when a malformed choice throws, and the choices read before it stay in
// the list.
template <class T, class V>
void ReadChoices(const Json& j, std::vector<T>& value, V fallback) {
    value.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw std::invalid_argument("expected a list of {\"_name\", \"_value\"} choices");
    for (const Json& e : j) {
        if (!e.is_object()) throw std::invalid_argument("a choice is {\"_name\": text, \"_value\": number}");
        T entry;
        entry._name = e.value("_name", std::string());
        entry._value = e.value("_value", fallback);
        value.push_back(entry);
    }
}
template <class T>
Json WriteChoices(const std::vector<T>& value) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (auto& e : value)
        out.push_back({{"_name", e._name}, {"_value", e._value}});
    return out;
}
}  // namespace

void FieldCodec<std::vector<game::ResolutionSettings>>::Read(const Json& j,
                                                             std::vector<game::ResolutionSettings>& value,
                                                             LoadContext&) {
    // The fallback equals the struct's own default, so {"_name": "Low"} reads as scale 1; the
    // frame rate codec does the same with 30.
    ReadChoices(j, value, 1.f);
}
Json FieldCodec<std::vector<game::ResolutionSettings>>::Write(
    const std::vector<game::ResolutionSettings>& value) {
    return WriteChoices(value);
}
void FieldCodec<std::vector<game::FpsSettings>>::Read(const Json& j, std::vector<game::FpsSettings>& value,
                                                      LoadContext&) {
    ReadChoices(j, value, 30);
}
Json FieldCodec<std::vector<game::FpsSettings>>::Write(const std::vector<game::FpsSettings>& value) {
    return WriteChoices(value);
}
}  // namespace engine
