// Sounds as mono 16-bit samples (a clip), and a world's library of them by name. The game's
// sounds are synthesized, so nothing is loaded from disk: task chimes, the kill sting,
// footsteps, monster noises and the three music loops. Each is made the first time its samples
// are wanted; until then a clip only knows its length (a machine hears few of its sounds, and
// one that nobody hears none).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class World;

class AudioClip {
public:
    AudioClip() = default;
    AudioClip(std::string clipName, int rate, std::vector<std::int16_t> samples);
    // A clip `frames` samples long whose samples `make` returns when they are first wanted.
    AudioClip(std::string clipName, int rate, size_t frames, std::function<std::vector<std::int16_t>()> make);

    std::string name;
    int sampleRate = 22050;

    // The samples (mono), made now if they were not yet.
    const std::vector<std::int16_t>& Samples() const;
    // False while the samples of a clip made on demand were never asked for.
    bool Made() const { return !make_; }
    size_t Frames() const { return frames_; }
    float Length() const { return sampleRate > 0 ? float(frames_) / float(sampleRate) : 0.f; }

private:
    mutable std::vector<std::int16_t> samples_;
    mutable std::function<std::vector<std::int16_t>()> make_;
    size_t frames_ = 0;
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

// Fills the library with the game's synthesized clips (same samples on every run), each made
// when first wanted.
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
