/*
 * Reads and writes two settings as integers in the preferences, turning whatever number is stored
 * back into a usable value.
 */
#include "engine/render/RenderQuality.h"

#include "engine/core/Preferences.h"

namespace engine {

ShadowQuality RenderQuality::Shadows(const Preferences& prefs) {
    int v = prefs.GetInt(SHADOWS_PATH, static_cast<int>(kDefaultShadows));
    // Only the two known numbers are accepted, so a stored 7 reads as Map instead of becoming an
    // invalid enum value.
    if (v == static_cast<int>(ShadowQuality::Blob)) return ShadowQuality::Blob;
    if (v == static_cast<int>(ShadowQuality::Map)) return ShadowQuality::Map;
    return kDefaultShadows;
}

void RenderQuality::SetShadows(Preferences& prefs, ShadowQuality quality) {
    prefs.SetInt(SHADOWS_PATH, static_cast<int>(quality));
}

bool RenderQuality::Effects(const Preferences& prefs) {
    return prefs.GetInt(EFFECTS_PATH, 1) != 0;
}

void RenderQuality::SetEffects(Preferences& prefs, bool on) {
    prefs.SetInt(EFFECTS_PATH, on ? 1 : 0);
}

}  // namespace engine
