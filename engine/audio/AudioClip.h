// Sounds as mono 16-bit samples (a clip), and a world's library of them by name. The game's
// sounds are synthesized when the audio is installed, so nothing is loaded from disk: task
// chimes, the kill sting, footsteps, monster noises and the three music loops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class World;

struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<std::int16_t> samples;  // mono
    float Length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.f; }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class ClipLibrary {
public:
    static ClipLibrary& Of(World& world);
    void Add(AudioClipPtr clip);
    // The clip of that name, or null.
    AudioClipPtr Find(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::unordered_map<std::string, AudioClipPtr> clips_;
};

// The names of the synthesized clips.
namespace clips {
inline constexpr const char* kOpenTask = "OpenTask";
inline constexpr const char* kCloseTask = "CloseTask";
inline constexpr const char* kCompleteTask = "CompleteTask";
inline constexpr const char* kKill = "Kill";
inline constexpr const char* kDoorOpen = "DoorOpen";
inline constexpr const char* kDoorClose = "DoorClose";
inline constexpr const char* kSabotageAlarm = "SabotageAlarm";
inline constexpr const char* kGhostWhisper = "GhostWhisper";
inline constexpr const char* kUiClick = "UiClick";
inline constexpr const char* kFootstep = "Footstep";          // also "Footstep2", "Footstep3"
inline constexpr const char* kMonsterNoise = "MonsterNoise";  // also "MonsterNoise2", "MonsterSpotted"
inline constexpr const char* kMenuMusic = "MenuMusic";
inline constexpr const char* kIdleMusic = "IdleMusic";
inline constexpr const char* kDangerMusic = "DangerMusic";
}  // namespace clips

// Fills the library with the game's synthesized clips (same samples on every run).
void SynthesizeGameClips(ClipLibrary& library);

// Clip fields in scenes are clip names, looked up in the world's library.
template <>
struct FieldCodec<AudioClipPtr> {
    static void Read(const Json& j, AudioClipPtr& value, LoadContext& ctx);
    static Json Write(const AudioClipPtr& value) { return value ? Json(value->name) : Json(nullptr); }
};
template <>
struct FieldCodec<std::vector<AudioClipPtr>> {
    static void Read(const Json& j, std::vector<AudioClipPtr>& value, LoadContext& ctx);
    static Json Write(const std::vector<AudioClipPtr>& value);
};

}  // namespace engine
