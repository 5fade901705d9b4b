// The settings menu: the player's nickname, music and effects volumes and the look sensitivity on
// volume bars, the render resolution and frame rate, and the shadows and detail effects of the
// picture (kept in the preferences, read by the renderer every frame). It initialises once, lazily, from whichever caller asks first
// (the HUD reads the look sensitivity through it).
#pragma once

#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class World;
class GameObject;
class VolumeBar;
class Dropdown;
class InputField;
class Text;
class Toggle;
}  // namespace engine

namespace game {
class GameSettingsManager;
}

namespace game::ui {

class SettingsMenu : public engine::Component {
public:
    static constexpr const char* SENSITIVITY_PATH = "LookSensitivity_";

    static void Register(engine::World& world);
    // The scene's settings menu (inactive ones included), initialised; null when there is none.
    static SettingsMenu* Instance(engine::World& world);

    engine::Ref<engine::VolumeBar> SFXVolume;
    engine::Ref<engine::VolumeBar> MusicVolume;
    engine::Ref<engine::VolumeBar> LookSensitivity;
    engine::Ref<engine::Dropdown> _resolution;
    engine::Ref<engine::Dropdown> _fps;
    // The nickname others see; an edit is checked when the field is left (Enter, a click away)
    // and the reason for a refusal shows under it.
    engine::Ref<engine::InputField> _nickname;
    engine::Ref<engine::Text> _nicknameNote;
    engine::Ref<engine::Toggle> _shadows;
    engine::Ref<engine::Toggle> _effects;
    engine::Ref<engine::GameObject> _container;
    float _sensitivityMultiplier = 2.f;

    engine::Callback<> OnSettingsChanged;

    void ToggleSFX(float value);
    void ToggleMusic(float value);
    void ToggleSensitivity(float value);
    void SetResolution(std::int32_t index);
    void SetFps(std::int32_t index);
    // Takes the typed nickname, or shows why not (the stored one stays).
    void SetNickname(const std::string& typed);
    void SetShadows(bool on);
    void SetEffects(bool on);
    float LookSensitivityMultiplier() const { return _lookSensitivityMultiplier; }
    void Show(bool show);
    bool Showing() const;

    void Init();
    void Awake() override;
    void Start() override { Init(); }
    void OnDestroy() override;

private:
    void Build();
    GameSettingsManager* DisplaySettings();
    bool _init = false;
    float _lookSensitivityMultiplier = 1.f;
};

}  // namespace game::ui
