// The player's display choices: a render scale and a frame rate picked from lists, kept in the
// preferences and applied to the game cameras of every loaded scene through a CameraSettings
// each. App-wide: the first manager survives scene loads and later copies destroy themselves.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace game {

class CameraSettings;

struct SettingsData {
    std::string _name;
    const std::string& Name() const { return _name; }
};
struct ResolutionSettings : SettingsData {
    float _value = 1.f;
};
struct FpsSettings : SettingsData {
    int _value = 30;
};

class GameSettingsManager : public engine::Component {
public:
    static constexpr const char* RESOLUTION_PATH = "_Resolution__";
    static constexpr const char* FPS_PATH = "_FPS__";
    // The name the settings menu looks the live manager up by.
    static constexpr const char* kProviderName = "the display settings manager";

    static GameSettingsManager* Instance(engine::World& world);
    static void Register(engine::World& world);

    std::vector<ResolutionSettings> _resolutionSettings;
    std::vector<FpsSettings> _fpsSettings;
    std::vector<std::string> _cameraTags;

    // The stored index into its list. An absent or out-of-range index is taken as the list's
    // last entry and stored back, so a list that changed between versions still gives a choice.
    int Resolution();
    void SetResolution(int index);
    int FPS();
    void SetFPS(int index);
    // Store the index only when nothing is stored yet (scene bindings set the first choice).
    void SetDefaultResolution(int index);
    void SetDefaultFps(int index);

    const std::vector<ResolutionSettings>& ResolutionSettingsList() const { return _resolutionSettings; }
    void SetResolutionSettingsList(std::vector<ResolutionSettings> list) {
        _resolutionSettings = std::move(list);
    }
    const std::vector<FpsSettings>& FpsSettingsList() const { return _fpsSettings; }
    void SetFpsSettingsList(std::vector<FpsSettings> list) { _fpsSettings = std::move(list); }

    // The managed cameras of the current scenes.
    std::vector<CameraSettings*> ManagedCameras() const;
    // Collects the cameras of `scene` and applies the stored choices (a frame after each load).
    void CollectAndApply(engine::Scene& scene);

    void Awake() override;
    void OnDestroy() override;

private:
    int StoredIndex(const char* key, int readDefault, int count);
    void Apply();
    engine::Routine ApplyNextFrame(std::string sceneName);
    std::vector<engine::Ref<CameraSettings>> _cameraSettings;
    engine::SubscriptionId loaded_ = 0;
    engine::SubscriptionId unloaded_ = 0;
    bool duplicate_ = false;
};

}  // namespace game

namespace engine {
template <>
struct FieldCodec<std::vector<game::ResolutionSettings>> {
    static void Read(const Json& j, std::vector<game::ResolutionSettings>& value, LoadContext& ctx);
    static Json Write(const std::vector<game::ResolutionSettings>& value);
};
template <>
struct FieldCodec<std::vector<game::FpsSettings>> {
    static void Read(const Json& j, std::vector<game::FpsSettings>& value, LoadContext& ctx);
    static Json Write(const std::vector<game::FpsSettings>& value);
};
}  // namespace engine
