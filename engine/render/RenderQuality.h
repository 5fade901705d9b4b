// The player's render settings, kept in the preferences so they survive a restart. Shadows:
// blob discs under characters (the low setting, the station's look before real shadows and the
// cheapest on a software renderer) or the key light's shadow map drawn before each screen camera.
#pragma once

namespace engine {

class Preferences;

enum class ShadowQuality { Blob = 0, Map = 1 };

struct RenderQuality {
    static constexpr const char* SHADOWS_PATH = "_Shadows__";
    // Real shadows by default: the depth picture is small, so Mesa's software renderer keeps pace.
    static constexpr ShadowQuality kDefaultShadows = ShadowQuality::Map;

    // The stored choice; an absent or unknown value reads as the default.
    static ShadowQuality Shadows(const Preferences& prefs);
    static void SetShadows(Preferences& prefs, ShadowQuality quality);
};

}  // namespace engine
