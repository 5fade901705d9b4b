// Sound and display services: the volume mapping through the mixer, the audio player's
// cooldown, the stored display choices and the scaled render target rebuilt on a resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/RenderWorld.h"
#include "game/runtime/AudioComponents.h"
#include "game/runtime/CameraSettings.h"
#include "game/runtime/GameSettingsManager.h"
#include "game/runtime/MusicManager.h"
#include "game/runtime/RuntimeServices.h"
#include "game/runtime/UiClickSounds.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UiSystem.h"
#include "tests/game/runtime/RuntimeTestWorld.h"

namespace {

// Exercises the sound and display services in a real world that is stepped by hand, with no audio
// device or window involved in the checks. A test attaches components to fresh objects, sets their
// fields directly, calls them or runs frames, then reads the outcome from play counts, mixer
// parameters, stored preferences or the camera's target. Time passes only through the frame
// helper, so cooldowns and once-a-frame rules are tested by counting frames. The services are
// registered before the scene loads, and tests start with that scene already active.
class AudioDisplayTest : public ::testing::Test {
protected:
    AudioDisplayTest() : world(runtimetest::TempWorldOptions("audiodisplay")), scope(world) {
        game::RegisterRuntimeServices(world);
        world.Scenes().RegisterScene("Test", [](engine::Scene&) {});
        world.Scenes().LoadSceneNow("Test");
    }
    // Durations in the tests are frame counts at this default step: 60 frames are one simulated
    // second, 18 are 0.3 s.
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            world.Frame(dt);
    }
    // Must stay declared ahead of the scope, which is built from it. Members are destroyed in
    // reverse order, so the scope ends while the world still exists.
    engine::World world;
    engine::World::Scope scope;
};

TEST_F(AudioDisplayTest, VolumesMapToNaturalLogDecibelsAndAreStored) {
    // Half volume gives 20 * ln(0.5), about -13.86. Zero and negative volumes have no usable
    // logarithm and take the floor of -80.
    struct Case {
        float volume, decibels;
    } cases[] = {{0.5f, 20.f * std::log(0.5f)}, {1.f, 0.f}, {0.f, -80.f}, {-1.f, -80.f}};
    auto* music = game::MusicManager::Instance(world);
    ASSERT_NE(music, nullptr);
    for (const Case& c : cases) {
        music->ToggleMusic(c.volume);
        // A start value that no case expects, so a read that leaves it untouched cannot pass.
        float db = 99.f;
        ASSERT_TRUE(engine::AudioMixer::Of(world).GetFloat("MusicVolume", db));
        EXPECT_NEAR(db, c.decibels, 1e-3f) << c.volume;
        // The volume is stored as given, not clamped: -1 sounds as -80 dB but reads back as -1.
        // The default of -5 matches no case, so a key that was never written fails here.
        EXPECT_FLOAT_EQ(world.Prefs().GetFloat("MusicVolume", -5.f), c.volume);
    }
    // Pins the natural logarithm: a base-10 one would give about -6.02 for the same volume.
    EXPECT_NEAR(game::MusicManager::VolumeToDecibels(0.5f), -13.86f, 0.01f);
}

// The world starts from emptied folders, so no volume is stored yet. One frame must bring both
// groups to volume 1, which is 0 dB, and write that default back to the preferences.
TEST_F(AudioDisplayTest, FirstRunAppliesFullVolumeToBothGroups) {
    game::MusicManager::Instance(world);
    Frames(1);
    float music = -1.f, sfx = -1.f;
    engine::AudioMixer::Of(world).GetFloat("MusicVolume", music);
    engine::AudioMixer::Of(world).GetFloat("SFXVolume", sfx);
    EXPECT_FLOAT_EQ(music, 0.f);
    EXPECT_FLOAT_EQ(sfx, 0.f);
    EXPECT_FLOAT_EQ(world.Prefs().GetFloat("SFXVolume", -1.f), 1.f);
}

TEST_F(AudioDisplayTest, AudioPlayerIgnoresCallsWithinItsCooldown) {
    auto* object = world.CreateObject("Speaker");
    auto* source = object->AddComponent<engine::AudioSource>();
    auto* player = object->AddComponent<game::AudioPlayer>();
    player->_clips.push_back(std::make_shared<engine::AudioClip>());
    player->PlayAudio(0);  // the scene has just loaded: within the first cooldown
    EXPECT_EQ(source->PlayCount(), 0);
    // The plays are timed around the cooldown: accepted at 0.6 s, refused at 0.9 s, accepted again
    // at 1.2 s. The last one comes 0.6 s after the accepted play but only 0.3 s after the refused
    // one, so a refused call must not restart the cooldown.
    Frames(36);  // 0.6 s
    player->PlayAudio(0);
    Frames(18);  // 0.3 s later
    player->PlayAudio(0);
    player->PlayAudio(5);  // no such clip
    EXPECT_EQ(source->PlayCount(), 1);
    Frames(18);
    player->PlayAudio(0);
    EXPECT_EQ(source->PlayCount(), 2);
}

// An absent or out-of-range stored index is the list's last entry, and is stored back.
TEST_F(AudioDisplayTest, DisplayChoicesFallBackToTheLastEntry) {
    auto* manager = world.CreateObject("Settings")->AddComponent<game::GameSettingsManager>();
    manager->_resolutionSettings = {{{"Low"}, 0.5f}, {{"Mid"}, 0.75f}, {{"Full"}, 1.f}};
    manager->_fpsSettings = {{{"30"}, 30}, {{"60"}, 60}};
    EXPECT_EQ(manager->FPS(), 1);  // nothing stored: the read default 30 is out of range
    EXPECT_EQ(world.Prefs().GetInt("_FPS__"), 1);
    // Index 7 is past the end of three entries, so the read gives the last index, 2.
    world.Prefs().SetInt("_Resolution__", 7);
    EXPECT_EQ(manager->Resolution(), 2);
    manager->SetDefaultResolution(0);  // something is stored: left alone
    EXPECT_EQ(manager->Resolution(), 2);
    // Zero is a valid stored choice and must not be mistaken for an absent one.
    world.Prefs().SetInt("_Resolution__", 0);
    EXPECT_EQ(manager->Resolution(), 0);
}

TEST_F(AudioDisplayTest, SettingsReachEveryCameraAndTheTargetFollowsTheScreen) {
    auto& screen = engine::RenderWorld::Of(world);
    screen.screenWidth = 1000;
    screen.screenHeight = 500;
    auto* camObject = world.CreateObject("Main Camera");
    auto* camera = camObject->AddComponent<engine::Camera>();
    auto* manager = world.CreateObject("Settings")->AddComponent<game::GameSettingsManager>();
    manager->_resolutionSettings = {{{"Half"}, 0.5f}, {{"Full"}, 1.f}};
    manager->_fpsSettings = {{{"30"}, 30}};
    // Entry 0 is the half scale, so a screen 1000 wide needs a target 500 wide. No frame rate is
    // stored, which leaves the only entry, 30.
    world.Prefs().SetInt("_Resolution__", 0);
    Frames(2);  // applied a frame after the load
    auto managed = manager->ManagedCameras();
    ASSERT_EQ(managed.size(), 1u);
    game::CameraSettings* settings = managed[0];
    ASSERT_TRUE(settings->Target());
    EXPECT_EQ(settings->Target()->Width(), 500);
    EXPECT_EQ(world.targetFrameRate, 30);

    // The render hooks are called by hand as a pair: the camera holds the scaled target only
    // between them, and must be given back without one.
    settings->BeforeRender(*camera);
    EXPECT_EQ(camera->targetTexture, settings->Target());
    settings->AfterRender(*camera);
    EXPECT_FALSE(camera->targetTexture);

    std::vector<std::string> lines;
    // The world's own log level is Off, so the check depends on this event still delivering the
    // line.
    world.Logger().OnLine.Add([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    // The screen size is a plain field, so nothing announces the change; the next BeforeRender has
    // to notice it. At half scale 800 by 500 becomes 400 by 250.
    screen.screenWidth = 800;  // the phone turned
    settings->BeforeRender(*camera);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Resized"), lines.end());
    EXPECT_EQ(settings->Target()->Width(), 400);
    EXPECT_EQ(settings->Target()->Height(), 250);
    settings->AfterRender(*camera);

    manager->SetResolution(1);  // full scale draws straight to the screen
    settings->BeforeRender(*camera);
    EXPECT_FALSE(camera->targetTexture);
}

// The walk cycle's footfalls reach the footsteps component, twice a stride, each with a clip
// and a pitch from the surface effect.
TEST_F(AudioDisplayTest, FootstepsFollowTheWalkCycle) {
    engine::RegisterAnimTypes(world.Types());
    auto* body = world.CreateObject("Walker");
    auto* animator = body->AddComponent<engine::Animator>();
    auto* source = body->AddComponent<engine::AudioSource>();
    auto* steps = body->AddComponent<game::AnimatorFootsteps>();
    steps->_footstepsAudio.Reset(source);
    steps->_surfaceEffect.clips = {std::make_shared<engine::AudioClip>(),
                                   std::make_shared<engine::AudioClip>()};
    steps->_surfaceEffect.minPitch = 0.8f;
    steps->_surfaceEffect.maxPitch = 1.2f;
    animator->SetBool("Moving", true);
    Frames(1);
    // Counted from after the first frame, so a sound made while the walk starts is left out. Two
    // footfalls a stride at 1.8 strides make 3.6 a second, and the tolerance accepts 3 or 4 whole
    // steps, depending on the phase.
    const auto before = source->PlayCount();
    Frames(60);  // one second of walking at the default 1.8 strides a second
    EXPECT_NEAR(double(source->PlayCount() - before), 3.6, 1.0);
    EXPECT_GE(source->Pitch(), 0.8f);
    EXPECT_LE(source->Pitch(), 1.2f);
}

TEST_F(AudioDisplayTest, ParticlesBornInOneFramePlayTheSoundOnce) {
    auto* object = world.CreateObject("Sparks");
    auto* particles = object->AddComponent<engine::ParticleSystem>();
    // Turns off the system's own burst, leaving Emit as the source of the five particles that must
    // share one sound.
    particles->_burstCount = 0;
    auto* source = object->AddComponent<engine::AudioSource>();
    auto* sound = object->AddComponent<game::ParticleSound>();
    sound->sound.Reset(source);
    Frames(1);
    particles->Emit(5);
    Frames(1);
    EXPECT_EQ(source->PlayCount(), 1);
    Frames(1);  // nothing new born
    EXPECT_EQ(source->PlayCount(), 1);
}

TEST_F(AudioDisplayTest, MusicModeRestartsTheTrackEvenWhenTheModeStays) {
    auto* object = world.CreateObject("Music");
    auto* source = object->AddComponent<engine::AudioSource>();
    auto* music = object->AddComponent<game::MusicManager>();
    // Scene following is off, so the mode is driven by the two calls below. Asking for Idle while
    // already in Idle must still start the track again, hence two plays.
    music->_followScenes = false;
    music->MusicMode(game::MusicManager::musicMode::Idle);
    music->MusicMode(game::MusicManager::musicMode::Idle);
    EXPECT_EQ(source->PlayCount(), 2);
}

TEST_F(AudioDisplayTest, ASecondSettingsManagerDestroysItself) {
    auto* first = world.CreateObject("First")->AddComponent<game::GameSettingsManager>();
    auto* secondObject = world.CreateObject("Second");
    secondObject->AddComponent<game::GameSettingsManager>();
    // The duplicate's whole object is gone after this frame, not just its component, and the first
    // manager stays the instance.
    Frames(1);
    EXPECT_EQ(game::GameSettingsManager::Instance(world), first);
    EXPECT_EQ(world.Find("Second"), nullptr);
}

// Buttons, toggles and dropdowns click when they take a click, however it came; a control that
// refuses the click is silent, and the UI installed after the listener started is still heard.
TEST_F(AudioDisplayTest, ControlsThatTakeAClickPlayTheClickOnce) {
    engine::SynthesizeGameClips(engine::ClipLibrary::Of(world));
    auto* speaker = world.CreateObject("UI Clicks");
    speaker->AddComponent<engine::AudioSource>();
    auto* clicks = speaker->AddComponent<game::UiClickSounds>();
    Frames(2);  // no UI yet
    engine::InstallUi(world, engine::UiOptions{});
    auto* button = world.CreateObject("Button")->AddComponent<engine::Button>();
    auto* toggle = world.CreateObject("Toggle")->AddComponent<engine::Toggle>();
    int pressed = 0;
    button->onClick.AddListener([&] { ++pressed; });
    Frames(1);
    ASSERT_TRUE(button->Click());
    EXPECT_EQ(clicks->Clicks(), 1);
    EXPECT_EQ(pressed, 1);
    Frames(1);
    toggle->Click();
    EXPECT_EQ(clicks->Clicks(), 2);
    button->Click();  // the same frame: one sound
    EXPECT_EQ(clicks->Clicks(), 2);
    // A new frame begins before the refused click, so its silence comes from the refusal and not
    // from the one-sound-a-frame rule.
    Frames(1);
    button->SetInteractable(false);
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(clicks->Clicks(), 2) << "a refused click is silent";
}

}  // namespace
