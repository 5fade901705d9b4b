// The player's render settings, kept in the preferences so they survive a restart. Shadows:
// blob discs under characters or the key light's shadow map drawn before each screen camera.
// Both off (blob discs, plain colours) is the low setting, the station's earlier look and the
// cheapest on a software renderer; the default is both on.
#pragma once

namespace engine {

class Preferences;

enum class ShadowQuality { Blob = 0, Map = 1 };

struct RenderQuality {
    static constexpr const char* SHADOWS_PATH = "_Shadows__";
    // Effects: the materials' detail pictures (plates, gratings, wall trims), the renderers marked
    // as detail and other touches that cost a little fill; off gives the plain colours and fewer
    // draws of the low setting.
    static constexpr const char* EFFECTS_PATH = "_Effects__";
    // Real shadows by default: the depth picture is small, so Mesa's software renderer keeps pace.
    static constexpr ShadowQuality kDefaultShadows = ShadowQuality::Map;

    // The stored choice; an absent or unknown value reads as the default.
    static ShadowQuality Shadows(const Preferences& prefs);
    static void SetShadows(Preferences& prefs, ShadowQuality quality);
    // On unless 0 is stored.
    static bool Effects(const Preferences& prefs);
    static void SetEffects(Preferences& prefs, bool on);
};

}  // namespace engine
