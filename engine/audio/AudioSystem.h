// The audio system of a world: an OpenAL Soft device and context of its own, the clips uploaded as
// buffers, and every running AudioSource kept in step with its object (position, gain through the
// mixer, pitch, looping) in the frame's late turn. Without a sound device (servers, CI) it falls
// back to OpenAL Soft's null output with one warning, so the same code runs everywhere; the game
// never fails to start for want of sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class AudioSource;
class AudioListener;

enum class AudioOutput {
    Device,      // a real sound device
    Loopback,    // OpenAL Soft's null output mixed into memory, paced by the world's clock
    NullOutput,  // OpenAL Soft's "No Output" device (ALSOFT_DRIVERS=null), paced by the wall clock
    None         // no OpenAL at all: sources only keep their state
};

struct AudioOptions {
    bool forceNullOutput = false;  // skip the real device (tests, servers)
    int loopbackRate = 22050;
};

class AudioSystem final : public WorldSystem {
public:
    AudioSystem(World& world, const AudioOptions& options);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioOutput Output() const { return output_; }
    const std::string& DeviceName() const { return deviceName_; }
    AudioMixer& Mixer() { return mixer_; }

    void LateFrame(World& world) override;

    // Used by the components.
    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    void SetListener(AudioListener* listener);
    void ClearListener(AudioListener* listener);
    void PlayOneShot(AudioSource& from, const AudioClipPtr& clip, float volumeScale);
    bool SourcePlaying(const AudioSource& source) const;
    float SourceTime(const AudioSource& source) const;
    void ReleaseSource(AudioSource& source);

    // Seconds of sound mixed so far on the loopback output (how far the mixer has run).
    double MixedSeconds() const { return mixedSeconds_; }

private:
    bool Open(const AudioOptions& options);
    void MakeCurrent() const;
    std::uint32_t BufferFor(const AudioClipPtr& clip);
    void UpdateSource(AudioSource& s);
    void RenderLoopback(float seconds);

    World& world_;
    AudioMixer& mixer_;
    AudioOutput output_ = AudioOutput::None;
    std::string deviceName_;
    void* device_ = nullptr;         // ALCdevice*
    void* context_ = nullptr;        // ALCcontext*
    void* renderSamples_ = nullptr;  // alcRenderSamplesSOFT
    int loopbackRate_ = 22050;
    double mixedSeconds_ = 0.0;
    double loopbackDebt_ = 0.0;
    std::vector<std::int16_t> scratch_;
    std::vector<Ref<AudioSource>> sources_;
    Ref<AudioListener> listener_;
    struct Buffer {
        AudioClipPtr clip;  // keeps the clip (and its address) alive while the buffer exists
        std::uint32_t name;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::vector<std::uint32_t> oneShots_;
    size_t nextOneShot_ = 0;
};

// Makes the world's audio: the mixer, the synthesized clips, the component types and the system
// (once; a second call returns the first).
AudioSystem& InstallAudio(World& world, const AudioOptions& options = {});

}  // namespace engine
