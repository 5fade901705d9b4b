// Small pieces every minigame station shares: playing one of its optional sounds, and how a
// progress value reads in the log.
#pragma once

#include <string>

namespace engine {
class AudioSource;
}

namespace game {

// Plays the source when the station has one (every minigame sound is optional); a pitch above
// zero is set first, so a symbol's tone can ride on the station's "correct" sound.
void PlayStationSound(engine::AudioSource* source, float pitch = 0.f);

// "0", "0.5", "1": a float the way the stations log it.
std::string FormatProgress(float value);

}  // namespace game
