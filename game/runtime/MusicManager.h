// The music manager: one music track at a time chosen by mode (menu, idle, danger) from the
// sound settings, and the music and effects volumes, which go to the mixer's exposed groups as
// 20 × ln(volume) decibels and are remembered in the preferences under the group's name.
#pragma once

#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
class World;
}  // namespace engine

namespace game {

class MusicManager : public engine::Component {
public:
    enum class musicMode { Menu = 0, Idle = 1, Danger = 2 };

    static constexpr const char* MIXER_GROUP_MUSIC = "MusicVolume";
    static constexpr const char* MIXER_GROUP_SFX = "SFXVolume";
    // The name the settings menu and the monsters' music leaf look the live manager up by.
    static constexpr const char* kProviderName = "the music manager";

    // The world's manager; a new "Music Manager" object when there is none. Such a manager has
    // no music source of its own (the scenes are expected to hold a configured one): it still
    // sets the volumes, but plays no music.
    static MusicManager* Instance(engine::World& world);
    static void Register(engine::World& world);

    bool _persistent = false;
    // With `_followScenes`, each scene that loads picks the mode: the main menu scene (and the
    // loader before it) the menu music, any other scene the idle music; danger comes from the
    // monsters' own calls.
    bool _followScenes = true;

    // The mixer level of a linear volume: 20 × ln(v) for v > 0, else −80 (silence).
    static float VolumeToDecibels(float value);

    void ToggleMusic(float value) { ToggleAudioMixerGroup(MIXER_GROUP_MUSIC, value); }
    void ToggleSFX(float value) { ToggleAudioMixerGroup(MIXER_GROUP_SFX, value); }
    void ToggleAudioMixerGroup(const std::string& groupName, float value);
    // Restarts the mode's track from its beginning, even when the mode does not change.
    void MusicMode(musicMode mode);
    void MusicModeIndex(int mode) { MusicMode(static_cast<musicMode>(mode)); }

    engine::AudioSource* Source() const { return _audio.Get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    musicMode ModeForScene(const std::string& sceneName) const;
    engine::Ref<engine::AudioSource> _audio;
    engine::SubscriptionId loaded_ = 0;
    bool duplicate_ = false;
    bool warnedSilent_ = false;
};

}  // namespace game
