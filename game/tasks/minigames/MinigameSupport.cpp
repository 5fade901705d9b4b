/*
 * Plays optional station sounds and turns floats into short text, keeping no state between calls.
 */
#include "game/tasks/minigames/MinigameSupport.h"

#include <sstream>

#include "engine/audio/AudioSource.h"

namespace game {

void PlayStationSound(engine::AudioSource* source, float pitch) {
    if (!source) return;
    if (pitch > 0.f) source->SetPitch(pitch);
    source->Play();
}

// Default stream formatting gives up to six significant digits without trailing zeros, where
// std::to_string would write 0.5 as "0.500000".
std::string FormatProgress(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace game
