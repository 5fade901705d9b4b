/*
 * Keeps a material's colours, floats and textures in three separate maps and answers lookups by
 * name, with a fallback when a name is absent. Each property setter overwrites or inserts and then
 * raises the version, even if the value is the same, so a holder of an older version number knows
 * to refresh. The blend mode is either set outright or worked out on each call from the shader and
 * the "_Color" alpha.
 */
#include "engine/render/Material.h"

namespace engine {

// The match is exact, including case, and out keeps its old value when the text is unknown.
bool ParseShaderKind(std::string_view text, ShaderKind& out) {
    if (text == "Lit")
        out = ShaderKind::Lit;
    else if (text == "Unlit")
        out = ShaderKind::Unlit;
    else if (text == "Outline")
        out = ShaderKind::Outline;
    else if (text == "Invisible")
        out = ShaderKind::Invisible;
    else
        return false;
    return true;
}

const char* ShaderKindName(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit:
            return "Lit";
        case ShaderKind::Unlit:
            return "Unlit";
        case ShaderKind::Outline:
            return "Outline";
        case ShaderKind::Invisible:
            return "Invisible";
    }
    return "Lit";
}

Material::Material(std::string name, ShaderKind shader) : name_(std::move(name)), shader_(shader) {}

// An explicit SetBlend wins, even Opaque on an Invisible material. Otherwise an alpha of 0.5 gives
// Alpha and 1.0 gives Opaque, with 0.999 as the limit so that rounding just below 1 does not make
// a solid material transparent. Additive comes only from SetBlend.
BlendMode Material::Blend() const {
    if (blendSet_) return blend_;
    if (shader_ == ShaderKind::Invisible) return BlendMode::Alpha;
    return GetColor("_Color").a < 0.999f ? BlendMode::Alpha : BlendMode::Opaque;
}

bool Material::HasProperty(std::string_view name) const {
    return colors_.find(name) != colors_.end() || floats_.find(name) != floats_.end() ||
           textures_.find(name) != textures_.end();
}

void Material::SetColor(std::string_view name, const Color& color) {
    auto it = colors_.find(name);
    if (it == colors_.end())
        colors_.emplace(std::string(name), color);
    else
        it->second = color;
    ++version_;
}

Color Material::GetColor(std::string_view name, const Color& fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

Color Material::GetColor(std::string_view name) const {
    // These two are multiplied into the surface colour, so white leaves it unchanged when they are
    // absent.
    bool white = name == "_Color" || name == "_NewColor";
    return GetColor(name, white ? Color{1.f} : Color{0.f, 0.f, 0.f, 1.f});
}

void Material::SetFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it == floats_.end())
        floats_.emplace(std::string(name), value);
    else
        it->second = value;
    ++version_;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

void Material::SetTexture(std::string_view name, TexturePtr texture) {
    auto it = textures_.find(name);
    if (it == textures_.end())
        textures_.emplace(std::string(name), std::move(texture));
    else
        it->second = std::move(texture);
    ++version_;
}

TexturePtr Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

}  // namespace engine
