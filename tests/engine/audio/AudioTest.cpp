/*
 * Checks the mixer's decibel gains, the synthesized clips and the playback of sources, each in a
 * world of its own with logging turned off. Most playback tests install the audio system with the
 * null output forced, then run frames and ask the source whether it is still playing. The output
 * actually obtained can differ by machine, so checks that depend on exact progress are made only
 * when it is Loopback. Clips are looked up by name in the world's library, which is filled by
 * installing audio or by synthesizing the clips directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// The fallback test counts warnings through OnLine in such a world, so subscribers must receive
// lines even with the level Off.
WorldOptions Quiet(const char* name) {
    WorldOptions o;
    o.name = name;
    o.logLevel = LogLevel::Off;
    return o;
}

TEST(AudioMixer, DecibelsBecomeGains) {
    struct Case {
        // Gain is 10^(dB / 20), so -20 dB gives 0.1. The ends are cut off: -80 dB and below count
        // as silence, and 40 dB, which would be 100 by the formula, stops at 10, the gain of +20
        // dB.
        float db, gain;
    } cases[] = {{0.f, 1.f}, {-6.0206f, 0.5f}, {-20.f, 0.1f}, {-80.f, 0.f}, {-200.f, 0.f}, {40.f, 10.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, 1e-4) << c.db;
}

TEST(AudioMixer, ExposedParametersDriveTheirGroupsOnly) {
    World world(Quiet("mix"));
    AudioMixer& mixer = AudioMixer::Of(world);
    // The settings bar at 0.5 asks for 20 ln 0.5 dB.
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", 20.f * std::log(0.5f)));
    float db = 0.f;
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, -13.863f, 1e-3);
    // The bar uses the natural logarithm while the gain uses base 10, so a bar at 0.5 gives
    // -13.863 dB and a gain of about 0.203, not 0.5.
    EXPECT_NEAR(mixer.GroupGain(MixerGroup::Music), std::pow(10.f, -13.863f / 20.f), 1e-4);
    EXPECT_FLOAT_EQ(mixer.GroupGain(MixerGroup::SFX), 1.f);
    EXPECT_TRUE(mixer.SetFloat("SFXVolume", -80.f));
    EXPECT_FLOAT_EQ(mixer.GroupGain(MixerGroup::SFX), 0.f);
    EXPECT_FALSE(mixer.SetFloat("Volume", 0.f));
    // NaN is refused like an unknown name; the stored value must survive both.
    EXPECT_FALSE(mixer.SetFloat("MusicVolume", std::nanf("")));
    EXPECT_FALSE(mixer.GetFloat("Volume", db));
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, -13.863f, 1e-3);  // untouched by the refused sets
}

TEST(Audio, WithoutASoundDeviceItFallsBackWithOneWarning) {
    World world(Quiet("audio"));
    int warnings = 0;
    world.Logger().OnLine.Add(
        [&](LogLevel level, const std::string&) { warnings += level == LogLevel::Warning; });
    AudioSystem& audio = InstallAudio(world);
    EXPECT_NE(audio.Output(), AudioOutput::None);
    // Holds on machines with and without a sound device: a real device means no warning, a
    // fallback exactly one.
    EXPECT_EQ(warnings, audio.Output() == AudioOutput::Device ? 0 : 1);
    // A second install returns the system already there, and the count below shows that it doesn't
    // warn again.
    EXPECT_EQ(&InstallAudio(world), &audio);
    EXPECT_EQ(warnings, audio.Output() == AudioOutput::Device ? 0 : 1);
}

TEST(Audio, TheGameClipsAreSynthesized) {
    World world(Quiet("audio"));
    InstallAudio(world, AudioOptions{.forceNullOutput = true});
    for (const char* name : {"OpenTask", "CloseTask", "CompleteTask", "Kill", "Footstep", "MonsterNoise",
                             "MenuMusic", "IdleMusic", "DangerMusic"}) {
        AudioClipPtr clip = ClipLibrary::Of(world).Find(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->Length(), 0.05f) << name;
        int peak = 0;
        for (auto s : clip->Samples())
            peak = std::max(peak, std::abs(int(s)));
        // On the 16-bit scale, where full level is 32767, this is about a quarter.
        EXPECT_GT(peak, 8000) << name;  // audible, not silence
    }
    EXPECT_GT(ClipLibrary::Of(world).Find("IdleMusic")->Length(), 4.f);
}

// A machine nobody hears (the null output) plays its sounds for as long as they last without
// ever synthesising one; the length a clip tells before it is made is the length it has after.
TEST(Audio, AMachineNobodyHearsNeverMakesTheClipsItPlays) {
    World world(Quiet("unheard"));
    AudioSystem& audio = InstallAudio(world, AudioOptions{.forceNullOutput = true});
    ASSERT_NE(audio.Output(), AudioOutput::Device);
    ClipLibrary& library = ClipLibrary::Of(world);
    AudioClipPtr music = library.Find(clips::kMenuMusic);
    AudioClipPtr kill = library.Find(clips::kKill);
    ASSERT_TRUE(music && kill);
    auto* src = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    src->SetClip(music);
    src->SetLoop(true);
    src->Play();
    src->PlayOneShot(kill);
    // 30 frames of 1/30 s make one second, which is the playing time expected on Loopback.
    for (int i = 0; i < 30; ++i) world.Frame(1.f / 30.f);
    EXPECT_TRUE(src->IsPlaying());
    if (audio.Output() == AudioOutput::Loopback) { EXPECT_NEAR(src->Time(), 1.f, 0.1f); }
    // Has to be checked before the loop below, because asking for Samples() is what makes a clip.
    EXPECT_FALSE(music->Made());
    EXPECT_FALSE(kill->Made());
    for (const AudioClipPtr& clip : {music, kill}) {
        // Read before Samples(), so it is the length told in advance and not one measured from
        // finished data.
        const size_t told = clip->Frames();
        EXPECT_EQ(clip->Samples().size(), told) << clip->name;
        EXPECT_TRUE(clip->Made());
    }
}

TEST(Audio, SourcesPlayToTheirEndOnTheNullOutput) {
    World world(Quiet("audio"));
    AudioSystem& audio = InstallAudio(world, AudioOptions{.forceNullOutput = true});
    ASSERT_NE(audio.Output(), AudioOutput::None);
    GameObject* obj = world.CreateObject("Speaker");
    auto* src = obj->AddComponent<AudioSource>();
    src->SetClip(ClipLibrary::Of(world).Find("Footstep"));
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    world.Frame(1.f / 60.f);
    EXPECT_TRUE(src->IsPlaying());
    if (audio.Output() == AudioOutput::Loopback) {
        for (int i = 0; i < 30; ++i)
            world.Frame(1.f / 60.f);  // half a second: well past the step
        EXPECT_FALSE(src->IsPlaying());
    }
    src->SetClip(ClipLibrary::Of(world).Find("IdleMusic"));
    src->SetLoop(true);
    src->_spatialBlend = 1.f;
    obj->GetTransform().SetPosition(Vector3{3.f, 0.f, 4.f});
    src->Play();
    for (int i = 0; i < 20; ++i)
        world.Frame(0.5f);  // ten seconds: longer than the loop
    EXPECT_TRUE(src->IsPlaying());
    src->Stop();
    world.Frame(1.f / 60.f);
    EXPECT_FALSE(src->IsPlaying());
    src->PlayOneShot(ClipLibrary::Of(world).Find("Kill"), 0.5f);
    src->PlayOneShot(nullptr);
    // The null clip is ignored, leaving one one-shot. PlayCount is 2 from the two Play() calls, as
    // one-shots are not counted there.
    EXPECT_EQ(src->OneShotCount(), 1);
    EXPECT_EQ(src->PlayCount(), 2);
}

TEST(Audio, WorldsKeepTheirOwnContexts) {
    World a(Quiet("a")), b(Quiet("b"));
    InstallAudio(a, AudioOptions{.forceNullOutput = true});
    InstallAudio(b, AudioOptions{.forceNullOutput = true});
    auto* sa = a.CreateObject("S")->AddComponent<AudioSource>();
    auto* sb = b.CreateObject("S")->AddComponent<AudioSource>();
    sa->SetClip(ClipLibrary::Of(a).Find("MenuMusic"));
    sb->SetClip(ClipLibrary::Of(b).Find("Footstep"));
    sa->Play();
    sb->Play();
    // 40 frames are about 0.67 s, long enough for the footstep to end while the music goes on. The
    // frames alternate between the worlds, so state shared by the two would show up here.
    for (int i = 0; i < 40; ++i) {
        a.Frame(1.f / 60.f);
        b.Frame(1.f / 60.f);
    }
    EXPECT_TRUE(sa->IsPlaying());
    if (a.Registry().Get<AudioSystem>()->Output() == AudioOutput::Loopback) {
        EXPECT_FALSE(sb->IsPlaying());
    }
}

TEST(Audio, ScenesNameTheirClipsAndSourcesWorkWithoutAnAudioSystem) {
    World world(Quiet("audio"));
    // InstallAudio is left out on purpose, so the component type and the clips have to be
    // registered by hand before the definition is built.
    RegisterAudioTypes(world);
    SynthesizeGameClips(ClipLibrary::Of(world));
    Json def = {{"name", "Monster"},
                {"components", {{{"type", "AudioSource"}, {"_clip", "MonsterNoise"}, {"_spatialBlend", 1}}}}};
    GameObject* obj = world.InstantiateDefinition(def, nullptr);
    ASSERT_NE(obj, nullptr);
    auto* src = obj->GetComponent<AudioSource>();
    ASSERT_TRUE(src->Clip());
    EXPECT_EQ(src->Clip()->name, "MonsterNoise");
    src->Play();  // silent, but its state is kept by the clock
    EXPECT_TRUE(src->IsPlaying());
    // 100 frames of 0.1 s make ten seconds, well past the end of the clip, which doesn't loop.
    for (int i = 0; i < 100; ++i)
        world.Frame(0.1f);
    EXPECT_FALSE(src->IsPlaying());
}

// The station's own sounds: each is made, has a length that fits its moment and is heard (not
// silence).
TEST(Audio, TheStationSoundsAreSynthesised) {
    World world(Quiet("clips"));
    ClipLibrary& library = ClipLibrary::Of(world);
    SynthesizeGameClips(library);
    struct Expect {
        // The bounds are inclusive and in seconds, wide enough to allow retuning a sound but not a
        // click that lasts like an alarm.
        const char* name;
        float minSeconds, maxSeconds;
    };
    const Expect clipsMade[] = {{clips::kDoorOpen, 0.3f, 1.f},     {clips::kDoorClose, 0.3f, 1.f},
                                {clips::kSabotageAlarm, 0.5f, 2.f}, {clips::kGhostWhisper, 0.8f, 2.f},
                                {clips::kUiClick, 0.01f, 0.1f},     {clips::kKill, 0.5f, 2.f},
                                {clips::kCompleteTask, 0.3f, 2.f}};
    for (const Expect& e : clipsMade) {
        SCOPED_TRACE(e.name);
        AudioClipPtr clip = library.Find(e.name);
        ASSERT_TRUE(clip);
        // Clips hold one sample per frame, so samples divided by the rate give seconds: 22050
        // samples at a rate of 44100 would be 0.5 s.
        const float seconds = static_cast<float>(clip->Samples().size()) / static_cast<float>(clip->sampleRate);
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);
        int peak = 0;
        // Widened to int before abs, since the magnitude of -32768 doesn't fit in 16 bits.
        for (std::int16_t v : clip->Samples()) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 32767 / 4);
    }
}

}  // namespace
}  // namespace engine
