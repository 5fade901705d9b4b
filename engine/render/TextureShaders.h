// Shaders that bake one picture into another: a named pass over the input's RGBA8 pixels that
// reads its parameters from a material and writes the output picture (which the backend then
// uploads like any picture made in code). The built-in "Hidden/Colorify_texture_baker" swaps
// chosen colours of a picture for others, keeping their shading.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

class World;

class TextureShaders {
public:
    using Pass = std::function<void(const Material& parameters, const Texture& input, Texture& output)>;

    // The world's shaders, with the built-in ones, made on first use.
    static TextureShaders& Of(World& world);

    void Add(std::string name, Pass pass) { passes_[std::move(name)] = std::move(pass); }
    bool Has(std::string_view name) const { return passes_.find(name) != passes_.end(); }
    // Runs the named pass. False (nothing written) for an unknown shader, a render target on
    // either side (they have no pixels here) or an output whose size is not the input's.
    bool Render(std::string_view name, const Material& parameters, const Texture& input,
                Texture& output) const;

private:
    std::map<std::string, Pass, std::less<>> passes_;
};

// The colour swap: a pixel near "_PatCol" (RGB distance under "_Range", or hue within
// "_HueRange" for coloured pixels) becomes "_NewColor" scaled by the pixel's brightness relative
// to the pattern colour, fading out towards the edge of the range; the same for "_PatCol2" /
// "_NewColor2" when "_Range2" is set; everything is then multiplied by "_Color". "_linear" 0 does
// the blend in linear light (the input is sRGB), 1 in the stored values as they are.
void ColorifyPass(const Material& parameters, const Texture& input, Texture& output);

}  // namespace engine
