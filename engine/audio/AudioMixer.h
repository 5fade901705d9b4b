// The game's mixer: a master, a music and an effects group, each with a volume in decibels that
// is exposed by name ("MasterVolume", "MusicVolume", "SFXVolume"). Sources send to a group; their
// gain is multiplied by the group's and the master's. -80 dB or less is silence.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class World;

enum class MixerGroup { Master = 0, Music = 1, SFX = 2 };

class AudioMixer {
public:
    static AudioMixer& Of(World& world);

    static constexpr float kSilentDecibels = -80.f;
    // 10^(dB / 20), with -80 dB and below as exactly 0 and +20 dB as the loudest.
    static float DecibelsToGain(float decibels);

    // Sets an exposed parameter; false (nothing changes) for an unknown name or a NaN.
    bool SetFloat(std::string_view name, float decibels);
    // Reads an exposed parameter; false for an unknown name.
    bool GetFloat(std::string_view name, float& decibels) const;
    // Linear gain of a group, the master included.
    float GroupGain(MixerGroup group) const;
    // "Music" or "SFX" (also "Master"); SFX for anything else.
    static MixerGroup GroupByName(std::string_view name);

private:
    float decibels_[3] = {0.f, 0.f, 0.f};
};

}  // namespace engine
