// The colour baker: re-colours a picture (a menu portrait, a hat's swatch) by swapping chosen
// colours for others through the "Hidden/Colorify_texture_baker" texture shader, and the
// component that does it for one picture on its first frame or every frame.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {
class World;
}

namespace game {

class ColorifyToTexture {
public:
    struct ColorifyParameters {
        bool twoColors = false;
        engine::Color patternColor{1.f}, newColor{1.f};
        float range = 0.1f, hueRange = 0.1f;
        engine::Color patternColor2{1.f}, newColor2{1.f};
        float range2 = 0.1f, hueRange2 = 0.1f;
        engine::Color multiplierColor{1.f};
    };
    static constexpr const char* kShader = "Hidden/Colorify_texture_baker";

    // Bakes `input` into `output` (same size, a picture with pixels); false when it cannot.
    static bool ColorifyTexture(engine::World& world, const engine::Texture& input, engine::Texture& output,
                                const ColorifyParameters& parameters, bool linearCorrection);
    // The world's baker material (made on first use), with the parameters of the last bake.
    static engine::Material& BakerMaterial(engine::World& world);
};

class ColorifyTextureUpdater : public engine::Component {
public:
    static void Register(engine::World& world);
    void Apply();
    void Start() override;
    void Update() override;

    bool twoColors = false;
    engine::Color patternColor{1.f}, newColor{1.f};
    float range = 0.1f, hueRange = 0.1f;
    engine::Color patternColor2{1.f}, newColor2{1.f};
    float range2 = 0.1f, hueRange2 = 0.1f;
    engine::Color multiplierColor{1.f};
    bool applyOnStart = true;
    bool applyOnUpdate = false;
    std::string source;  // a picture of the material library
    std::string output;  // published under this name for materials to use
    const engine::TexturePtr& Output() const { return output_; }

private:
    ColorifyToTexture::ColorifyParameters parameters_;
    engine::TexturePtr output_;
};

}  // namespace game
