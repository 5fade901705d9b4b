/*
 * Holds the world's single music manager, which plays a track by mode and sends volumes to the
 * mixer. Awake settles which instance stays and finds its audio source; Start then restores the
 * stored volumes and, when following scenes, picks a track and subscribes to later loads. Volume
 * changes go through ToggleAudioMixerGroup and track changes through MusicMode.
 */
#include "game/runtime/MusicManager.h"

#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SoundSettings.h"

namespace game {

MusicManager* MusicManager::Instance(engine::World& world) {
    if (auto* live = world.Registry().Get<MusicManager>()) return live;
    engine::GameObject* object = world.CreateObject("Music Manager");
    object->AddComponent<MusicManager>();  // stores itself in Awake
    return world.Registry().Get<MusicManager>();
}

void MusicManager::Register(engine::World& world) {
    world.Types()
        .Register<MusicManager>("MusicManager")
        .Field("_persistent", &MusicManager::_persistent)
        .Field("_followScenes", &MusicManager::_followScenes)
        .Method("ToggleMusic", &MusicManager::ToggleMusic)
        .Method("ToggleSFX", &MusicManager::ToggleSFX)
        .Method("MusicMode", &MusicManager::MusicModeIndex);
}

// Full volume 1 gives 0 dB and 0.1 about -46 dB. Zero and below are handled apart because the
// logarithm has no finite value there.
float MusicManager::VolumeToDecibels(float value) {
    // The natural logarithm, as the game has always mapped its sliders (0.5 is about −13.9 dB).
    return value > 0.f ? 20.f * std::log(value) : engine::AudioMixer::kSilentDecibels;
}

void MusicManager::Awake() {
    engine::World& world = GetWorld();
    MusicManager* other = world.Registry().Get<MusicManager>();
    if (other && other != this && !other->IsDestroying()) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<MusicManager>(this);
    if (_persistent) world.DontDestroyOnLoad(&GetTransform().Root().GetGameObject());
    _audio.Reset(GetComponent<engine::AudioSource>());
}

void MusicManager::OnDestroy() {
    if (duplicate_) return;
    GetWorld().Scenes().sceneLoaded.Remove(loaded_);
    GetWorld().Registry().Clear<MusicManager>(this);
}

void MusicManager::Start() {
    // Keeps a duplicate from setting volumes or subscribing if it still gets a Start before it is
    // gone.
    if (duplicate_) return;
    engine::World& world = GetWorld();
    auto& prefs = world.Prefs();
    ToggleMusic(prefs.GetFloat(MIXER_GROUP_MUSIC, 1.f));
    ToggleSFX(prefs.GetFloat(MIXER_GROUP_SFX, 1.f));
    if (!_followScenes || !_audio) return;
    // The active scene's load event may have passed already, so its mode is set directly; the
    // subscription covers later scenes.
    if (engine::Scene* active = world.Scenes().GetActiveScene()) MusicMode(ModeForScene(active->Name()));
    loaded_ = world.Scenes().sceneLoaded.Add(
        [this](engine::Scene& scene, engine::LoadSceneMode) { MusicMode(ModeForScene(scene.Name())); });
}

// Without main settings only the scene named "Loader" gets the menu music.
MusicManager::musicMode MusicManager::ModeForScene(const std::string& sceneName) const {
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    if (sceneName == "Loader" || (settings && sceneName == settings->MainMenuScene())) return musicMode::Menu;
    return musicMode::Idle;
}

void MusicManager::ToggleAudioMixerGroup(const std::string& groupName, float value) {
    engine::World& world = GetWorld();
    if (!engine::AudioMixer::Of(world).SetFloat(groupName, VolumeToDecibels(value)))
        world.Logger().Warningf("The mixer has no volume named '{}'", groupName);
    // Stores the linear volume, not the decibels, because Start feeds it through the same
    // conversion again. It is kept even when the mixer lacks the group.
    world.Prefs().SetFloat(groupName, value);
}

void MusicManager::MusicMode(musicMode mode) {
    engine::World& world = GetWorld();
    engine::AudioSource* source = _audio.Get();
    if (!source) {
        // Warns once per manager, since each scene load may come through here.
        if (!warnedSilent_) world.Logger().Warning("The music manager has no music source; no music plays");
        warnedSilent_ = true;
        return;
    }
    source->Stop();
    const SoundSettings* settings = SoundSettings::Instance(world);
    // The mode's number is the index passed to the sound settings, so the enum values must keep
    // matching their music entries.
    const std::string clip = settings ? settings->GetMusic(static_cast<int>(mode)) : std::string();
    source->SetClip(engine::ClipLibrary::Of(world).Find(clip));
    source->Play();
}

}  // namespace game
