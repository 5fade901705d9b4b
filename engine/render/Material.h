// Materials: a shader and its properties by name ("_Color", "_NewColor", "_EmissionColor",
// "_MainTex", "_OutlineColor", ...). Materials are data (content/materials/*.json); renderers
// share them, and a renderer's own instances are copies it may change without touching others.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// Lit: diffuse light + ambient + emission, the look of characters and the station.
// Unlit: colour and texture only (screens, signs, shadows, particles).
// Outline: Lit with a bright rim drawn around the mesh (task stations that can be used).
// Invisible: see-through body with a glowing edge (invisible crewmates, ghosts).
enum class ShaderKind { Lit, Unlit, Outline, Invisible };
enum class BlendMode { Opaque, Alpha, Additive };

// "Lit", "Unlit", "Outline", "Invisible"; false for anything else.
bool ParseShaderKind(std::string_view text, ShaderKind& out);
const char* ShaderKindName(ShaderKind kind);

class Material {
public:
    explicit Material(std::string name = "Material", ShaderKind shader = ShaderKind::Lit);
    // A copy with its own properties (a material instance).
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    ShaderKind Shader() const { return shader_; }
    void SetShader(ShaderKind shader) { shader_ = shader; }
    BlendMode Blend() const;
    void SetBlend(BlendMode mode) {
        blend_ = mode;
        blendSet_ = true;
    }
    // Drawn after opaque geometry, back to front.
    bool IsTransparent() const { return Blend() != BlendMode::Opaque; }

    bool HasProperty(std::string_view name) const;
    void SetColor(std::string_view name, const Color& color);
    // The colour, or `fallback` when the material has none of that name.
    Color GetColor(std::string_view name, const Color& fallback) const;
    // The colour, or the shader's default: white for "_Color" and "_NewColor", black otherwise.
    Color GetColor(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.f) const;
    void SetTexture(std::string_view name, TexturePtr texture);
    TexturePtr GetTexture(std::string_view name) const;

    // "_Color" and "_MainTex", the two every shader reads.
    Color color() const { return GetColor("_Color"); }
    void setColor(const Color& c) { SetColor("_Color", c); }
    TexturePtr mainTexture() const { return GetTexture("_MainTex"); }
    void setMainTexture(TexturePtr t) { SetTexture("_MainTex", std::move(t)); }

    // Bumped on every change, so a backend can tell when to refresh what it keeps.
    std::uint64_t Version() const { return version_; }

private:
    std::string name_;
    ShaderKind shader_;
    BlendMode blend_ = BlendMode::Opaque;
    bool blendSet_ = false;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, TexturePtr, std::less<>> textures_;
    std::uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
