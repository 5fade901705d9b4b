/*
 * Runs the colour fade behind DrawColor: CrossFadeColor sets the endpoints and clock, and TickFade
 * moves the multiplier between them until it arrives. The rest reads a text without markup and
 * sets an image's fill.
 */
#include "engine/ui/Graphics.h"

#include "engine/ui/RichText.h"

namespace engine {

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha) {
    Color to = target;
    // Keeps the current alpha, even one caught part way through an earlier fade.
    if (!useAlpha) to.a = fadeColor_.a;
    fadeFrom_ = fadeColor_;
    fadeTo_ = to;
    fadeUnscaled_ = ignoreTimeScale;
    if (duration <= 0.f) {
        fadeColor_ = to;
        fadeDuration_ = fadeElapsed_ = 0.f;
        return;
    }
    fadeDuration_ = duration;
    fadeElapsed_ = 0.f;
}

void Graphic::TickFade(float unscaledDelta, float scaledDelta) {
    if (fadeDuration_ <= 0.f) return;
    fadeElapsed_ += fadeUnscaled_ ? unscaledDelta : scaledDelta;
    float t = Clamp01(fadeElapsed_ / fadeDuration_);
    fadeColor_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * t;
    // Zero duration marks the fade finished, so later ticks return early.
    if (t >= 1.f) fadeDuration_ = 0.f;
}

std::string Text::PlainText() const {
    return _richText ? StripRichText(_text) : _text;
}

void Image::SetFillAmount(float amount) {
    // NaN (a timer of length zero) shows as empty rather than poisoning the drawing.
    _fillAmount = amount != amount ? 0.f : Clamp01(amount);
}

}  // namespace engine
