// The visible parts of the UI: texts (with rich-text markup) and images (a built-in shape or icon,
// or a texture from the renderer, tinted and optionally filled part way, like a cooldown bar).
// Their state is plain data that the game sets and tests read; the UI system draws them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Nine anchor points of a text inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Graphic : public Component {
public:
    Color _color{1.f};
    bool _raycastTarget = true;  // the pointer over it counts as over the UI

    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    // Fades a multiplier of the colour to `target` over `duration` seconds (0: at once), the way
    // buttons show their hover and press states.
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
    // The colour to draw now: the colour times the fade.
    Color DrawColor() const { return _color * fadeColor_; }
    Color FadeColor() const { return fadeColor_; }
    // Advances the fade; the UI system calls it once a frame.
    void TickFade(float unscaledDelta, float scaledDelta);

private:
    Color fadeColor_{1.f};
    Color fadeFrom_{1.f};
    Color fadeTo_{1.f};
    float fadeDuration_ = 0.f;
    float fadeElapsed_ = 0.f;
    bool fadeUnscaled_ = true;
};

class Text : public Graphic {
public:
    std::string _text;
    float _fontSize = 24.f;  // canvas units
    int _alignment = static_cast<int>(TextAnchor::MiddleCenter);
    bool _richText = true;
    bool _wrap = true;
    bool _bold = false;

    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    // The text as read, without markup.
    std::string PlainText() const;
    TextAnchor Alignment() const { return static_cast<TextAnchor>(_alignment); }
};

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

class Image : public Graphic {
public:
    // A built-in picture: "" or "Rect" (plain), "Rounded", "Circle", or an icon ("Use", "Hide",
    // "Ability", "Kill", "Map", "Pause", "Player", "Task", "Sabotage", "Close", "Check", and the
    // store's hats "TopHat", "Cap", "Crown", "Beanie", "Horns", "PartyHat", "Halo", "Antenna").
    std::string _sprite;
    int _type = static_cast<int>(ImageType::Simple);
    int _fillMethod = static_cast<int>(FillMethod::Horizontal);
    bool _fillClockwise = true;
    float _cornerRadius = 12.f;  // for "Rounded", canvas units

    const std::string& Sprite() const { return _sprite; }
    void SetSprite(std::string sprite) { _sprite = std::move(sprite); }
    // Fill amount, kept in [0, 1]: a readiness above 1 shows as full.
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);
    ImageType Type() const { return static_cast<ImageType>(_type); }

    // A texture from the renderer (its native handle; 0 for none), drawn instead of the sprite.
    std::uintptr_t texture = 0;
    Vector4 uv{0.f, 0.f, 1.f, 1.f};  // u0, v0, u1, v1

    float _fillAmount = 1.f;
};

}  // namespace engine
