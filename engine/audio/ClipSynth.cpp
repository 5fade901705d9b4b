// The game's sounds, made from tones and noise: short chimes for the task stations, a sting for
// a kill, soft footsteps, growls for the monsters and three seamless music loops (calm menu,
// quiet idle, driving danger). Everything is deterministic so every run sounds the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.2831853f;

enum class Wave { Sine, Triangle, Saw, Square };

// Gives one sample of a unit wave in -1..1. The phase counts whole cycles and just its fraction
// matters, so callers can let it grow: 3.25 reads the same point as 0.25.
float Osc(Wave w, float phase) {
    float p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(p * kTau);
        case Wave::Triangle:
            // Starts at its peak: p = 0 gives 1, p = 0.5 gives -1, and it climbs back to 1 at the
            // end of the cycle.
            return 4.f * std::fabs(p - 0.5f) - 1.f;
        case Wave::Saw:
            return 2.f * p - 1.f;
        case Wave::Square:
            return p < 0.5f ? 1.f : -1.f;
    }
    return 0.f;
}

// Equal temperament around note 69 at 440 Hz. Twelve steps double the frequency, so 81 gives 880
// Hz and 57 gives 220 Hz.
float Note(int midi) {
    return 440.f * std::pow(2.f, float(midi - 69) / 12.f);
}

struct Synth {
    explicit Synth(float seconds) : data(size_t(seconds * kRate), 0.f) {}
    std::vector<float> data;
    std::uint32_t seed = 12345;

    // A linear congruential generator whose uint32 overflow is the intended wrap-around. The top
    // 24 bits divided by 2^23 lie in 0..2, so the result lies in -1..1 with 1 excluded. Each call
    // advances the seed, so the order of calls is part of the sound.
    float Noise() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 23) - 1.f;
    }

    // A note with a linear attack and an exponential-ish release to silence at its end; the
    // frequency may glide from f0 to f1.
    void Tone(float start, float length, float f0, float f1, float amp, Wave w, float attack = 0.005f,
              float decay = 4.f) {
        // A negative start is raised to 0 because converting a negative float to size_t is
        // undefined.
        size_t s0 = size_t(std::max(0.f, start) * kRate);
        size_t n = size_t(length * kRate);
        float phase = 0.f;
        // A note that runs past the buffer is cut off there, without its release.
        for (size_t i = 0; i < n && s0 + i < data.size(); ++i) {
            float t = float(i) / kRate;
            float u = float(i) / float(std::max<size_t>(1, n));
            // The attack starts from 0 and the factor (1 - u) brings the end to 0, so neither edge
            // clicks. Halfway through, with decay 4, the level is exp(-2) * 0.5, about 0.07.
            float env = std::min(1.f, t / std::max(1e-4f, attack)) * std::exp(-decay * u) * (1.f - u);
            float f = f0 + (f1 - f0) * u;
            // The phase is summed step by step so that a glide really ends at f1. Computing f * t
            // instead would overshoot: a glide from 110 to 38 Hz would sweep past 38 and reach
            // -34.
            phase += f / kRate;
            data[s0 + i] += amp * env * Osc(w, phase);
        }
    }

    // Noise through a one-pole low-pass (cutoff as a 0..1 smoothing factor).
    void Hiss(float start, float length, float amp, float smooth, float decay = 8.f) {
        size_t s0 = size_t(start * kRate);
        size_t n = size_t(length * kRate);
        float y = 0.f;
        for (size_t i = 0; i < n && s0 + i < data.size(); ++i) {
            float u = float(i) / float(std::max<size_t>(1, n));
            // A smooth of 1 passes the noise unchanged; smaller values follow it more slowly and
            // sound duller.
            y += smooth * (Noise() - y);
            data[s0 + i] += amp * y * std::exp(-decay * u) * (1.f - u);
        }
    }

    // The samples scaled so the loudest is `peak` of full scale.
    std::vector<std::int16_t> Samples(float peak) const {
        float m = 1e-6f;
        for (float v : data)
            m = std::max(m, std::fabs(v));
        float g = peak / m;
        std::vector<std::int16_t> out;
        out.reserve(data.size());
        for (float v : data)
            out.push_back(std::int16_t(std::clamp(v * g, -1.f, 1.f) * 32767.f));
        return out;
    }
};

// A clip `seconds` long whose sound `draw` makes in a fresh Synth when it is first wanted.
AudioClipPtr Made(const char* name, float seconds, float peak, std::function<void(Synth&)> draw) {
    return std::make_shared<AudioClip>(name, kRate, size_t(seconds * kRate),
                                       [seconds, peak, draw = std::move(draw)] {
                                           Synth s(seconds);
                                           draw(s);
                                           return s.Samples(peak);
                                       });
}

AudioClipPtr Chime(const char* name, std::vector<int> notes, float step, float ring) {
    const float seconds = step * float(notes.size()) + ring;
    return Made(name, seconds, 0.7f, [notes = std::move(notes), step, ring](Synth& s) {
        float t = 0.f;
        for (int n : notes) {
            s.Tone(t, ring, Note(n), Note(n), 0.6f, Wave::Sine, 0.004f, 5.f);
            s.Tone(t, ring * 0.6f, Note(n + 12), Note(n + 12), 0.18f, Wave::Sine, 0.004f, 7.f);
            t += step;
        }
    });
}

AudioClipPtr Footstep(const char* name, std::uint32_t seed, float smooth) {
    return Made(name, 0.14f, 0.5f, [seed, smooth](Synth& s) {
        s.seed = seed;
        s.Hiss(0.f, 0.12f, 1.f, smooth, 10.f);
        s.Tone(0.f, 0.06f, 140.f, 70.f, 0.4f, Wave::Sine, 0.002f, 6.f);
    });
}

AudioClipPtr Growl(const char* name, float seconds, float base, std::uint32_t seed) {
    return Made(name, seconds, 0.75f, [base, seed](Synth& s) {
        s.seed = seed;
        size_t n = s.data.size();
        float phase = 0.f;
        float y = 0.f;
        for (size_t i = 0; i < n; ++i) {
            float t = float(i) / kRate;
            float u = float(i) / float(n);
            float f = base * (1.f + 0.08f * std::sin(t * kTau * 5.5f)) * (1.f + 0.25f * u);
            phase += f / kRate;
            y += 0.2f * (s.Noise() - y);
            float env = std::min(1.f, t / 0.08f) * (1.f - u) * (0.7f + 0.3f * std::sin(t * kTau * 9.f));
            s.data[i] = env * (0.6f * Osc(Wave::Saw, phase) + 0.3f * Osc(Wave::Saw, phase * 1.01f) + 0.5f * y);
        }
    });
}

// A loop of chords, each `beats` long at `bpm`, with a pad, a bass note and an arpeggio; every
// note ends inside the loop, so the end meets the start without a click.
AudioClipPtr Loop(const char* name, std::vector<std::vector<int>> chords, float bpm, int beatsPerChord,
                  float padAmp, float arpAmp, float bassAmp, Wave arpWave, bool pulse) {
    const float beat = 60.f / bpm;
    const float chordLen = beat * float(beatsPerChord);
    const float seconds = chordLen * float(chords.size());
    return Made(name, seconds, 0.6f, [=, chords = std::move(chords)](Synth& s) {
        for (size_t c = 0; c < chords.size(); ++c) {
            float t0 = chordLen * float(c);
            for (int n : chords[c])
                s.Tone(t0, chordLen * 0.98f, Note(n), Note(n), padAmp, Wave::Triangle, 0.25f, 1.f);
            int root = chords[c][0] - 12;
            if (pulse) {
                for (int k = 0; k < beatsPerChord * 2; ++k)
                    s.Tone(t0 + beat * 0.5f * float(k), beat * 0.45f, Note(root), Note(root), bassAmp, Wave::Saw,
                           0.003f, 5.f);
            } else {
                s.Tone(t0, chordLen * 0.95f, Note(root), Note(root), bassAmp, Wave::Sine, 0.05f, 2.f);
            }
            for (int k = 0; k < beatsPerChord * 2; ++k) {
                int n = chords[c][size_t(k) % chords[c].size()] + 12;
                s.Tone(t0 + beat * 0.5f * float(k), beat * 0.48f, Note(n), Note(n), arpAmp, arpWave, 0.004f, 6.f);
            }
            if (pulse) {
                for (int k = 0; k < beatsPerChord; ++k)
                    s.Hiss(t0 + beat * float(k), 0.06f, 0.25f, 0.9f, 12.f);
            }
        }
    });
}

}  // namespace

void SynthesizeGameClips(ClipLibrary& library) {
    library.Add(Chime(clips::kOpenTask, {76, 81}, 0.09f, 0.3f));
    library.Add(Chime(clips::kCloseTask, {81, 76}, 0.09f, 0.25f));
    library.Add(Chime(clips::kCompleteTask, {72, 76, 79, 84}, 0.1f, 0.45f));
    library.Add(Made(clips::kKill, 0.9f, 0.85f, [](Synth& s) {
        s.Tone(0.f, 0.5f, 110.f, 38.f, 1.f, Wave::Sine, 0.002f, 3.f);
        s.Hiss(0.f, 0.25f, 0.7f, 0.5f, 9.f);
        s.Tone(0.02f, 0.8f, Note(61), Note(60), 0.3f, Wave::Saw, 0.01f, 3.f);
        s.Tone(0.02f, 0.8f, Note(67), Note(66), 0.25f, Wave::Saw, 0.01f, 3.f);
    }));
    // A station door: a pneumatic hiss under a short rising servo whine.
    library.Add(Made(clips::kDoorOpen, 0.55f, 0.55f, [](Synth& s) {
        s.Hiss(0.f, 0.5f, 0.8f, 0.35f, 5.f);
        s.Tone(0.02f, 0.35f, 180.f, 320.f, 0.25f, Wave::Triangle, 0.02f, 2.f);
    }));
    // Closing: the servo falling and a dull thud as the panel meets its frame.
    library.Add(Made(clips::kDoorClose, 0.5f, 0.6f, [](Synth& s) {
        s.Hiss(0.f, 0.3f, 0.6f, 0.3f, 6.f);
        s.Tone(0.f, 0.3f, 300.f, 170.f, 0.2f, Wave::Triangle, 0.02f, 2.f);
        s.Tone(0.28f, 0.2f, 90.f, 45.f, 0.9f, Wave::Sine, 0.002f, 6.f);
    }));
    // Two tones sliding up and down a fifth: one second, looped while the sabotage holds.
    library.Add(Made(clips::kSabotageAlarm, 1.f, 0.5f, [](Synth& s) {
        s.Tone(0.f, 0.5f, Note(69), Note(76), 0.5f, Wave::Square, 0.01f, 0.3f);
        s.Tone(0.5f, 0.5f, Note(76), Note(69), 0.5f, Wave::Square, 0.01f, 0.3f);
        s.Tone(0.f, 1.f, Note(45), Note(45), 0.25f, Wave::Saw, 0.02f, 0.5f);
    }));
    // Breathy noise that swells and fades with a faint falling tone inside it.
    library.Add(Made(clips::kGhostWhisper, 1.4f, 0.4f, [](Synth& s) {
        s.Hiss(0.f, 1.4f, 0.5f, 0.08f, 1.5f);
        s.Hiss(0.3f, 0.9f, 0.4f, 0.15f, 2.f);
        s.Tone(0.1f, 1.2f, Note(79), Note(72), 0.08f, Wave::Sine, 0.4f, 2.f);
    }));
    library.Add(Made(clips::kUiClick, 0.05f, 0.45f, [](Synth& s) {
        s.Tone(0.f, 0.04f, 1800.f, 1200.f, 0.6f, Wave::Sine, 0.001f, 9.f);
        s.Hiss(0.f, 0.02f, 0.3f, 0.7f, 12.f);
    }));
    library.Add(Footstep(clips::kFootstep, 11, 0.25f));
    library.Add(Footstep("Footstep2", 23, 0.18f));
    library.Add(Footstep("Footstep3", 37, 0.32f));
    library.Add(Growl(clips::kMonsterNoise, 1.3f, 62.f, 5));
    library.Add(Growl("MonsterNoise2", 0.8f, 85.f, 9));
    library.Add(Made("MonsterSpotted", 0.7f, 0.7f, [](Synth& s) {
        s.Tone(0.f, 0.7f, 500.f, 1400.f, 0.6f, Wave::Saw, 0.01f, 2.f);
        s.Tone(0.f, 0.7f, 507.f, 1390.f, 0.5f, Wave::Square, 0.01f, 2.f);
        s.Hiss(0.f, 0.5f, 0.4f, 0.6f, 4.f);
    }));
    // Calm major chords for the menu, hushed minor ones while exploring, a fast minor pulse when
    // a monster hunts.
    library.Add(Loop(clips::kMenuMusic, {{60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74}}, 96.f, 4,
                     0.22f, 0.12f, 0.2f, Wave::Sine, false));
    library.Add(Loop(clips::kIdleMusic, {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}}, 72.f, 4,
                     0.2f, 0.07f, 0.18f, Wave::Triangle, false));
    library.Add(Loop(clips::kDangerMusic, {{57, 60, 64}, {58, 62, 65}, {57, 60, 64}, {56, 59, 63}}, 140.f, 4,
                     0.12f, 0.1f, 0.25f, Wave::Square, true));
}

}  // namespace engine
