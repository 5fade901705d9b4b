/*
 * Stores three volumes in decibels and turns them into the linear gains that playback multiplies
 * by. Values are limited when set and converted each time GroupGain is asked, so a change applies
 * from the next query.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace engine {

namespace {

// These indices must match the MixerGroup values, because GroupGain casts a group straight to an
// index into decibels_.
int ParameterIndex(std::string_view name) {
    if (name == "MasterVolume") return 0;
    if (name == "MusicVolume") return 1;
    if (name == "SFXVolume") return 2;
    return -1;
}

}  // namespace

AudioMixer& AudioMixer::Of(World& world) {
    if (auto* m = world.Registry().Get<AudioMixer>()) return *m;
    return world.Registry().Emplace<AudioMixer>();
}

float AudioMixer::DecibelsToGain(float decibels) {
    // The negated test also sends NaN to silence. Otherwise -20 dB gives 0.1 and +20 dB gives 10.
    if (!(decibels > kSilentDecibels)) return 0.f;
    return std::pow(10.f, std::min(decibels, 20.f) / 20.f);
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    int i = ParameterIndex(name);
    if (i < 0 || decibels != decibels) return false;
    decibels_[i] = std::clamp(decibels, kSilentDecibels, 20.f);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    int i = ParameterIndex(name);
    if (i < 0) return false;
    decibels = decibels_[i];
    return true;
}

float AudioMixer::GroupGain(MixerGroup group) const {
    float g = DecibelsToGain(decibels_[0]);
    // Master is skipped here so that it isn't applied twice. With master and music both at -20 dB,
    // music gets 0.1 × 0.1 = 0.01.
    if (group != MixerGroup::Master) g *= DecibelsToGain(decibels_[static_cast<int>(group)]);
    return g;
}

MixerGroup AudioMixer::GroupByName(std::string_view name) {
    if (name == "Music") return MixerGroup::Music;
    if (name == "Master") return MixerGroup::Master;
    return MixerGroup::SFX;
}

}  // namespace engine
