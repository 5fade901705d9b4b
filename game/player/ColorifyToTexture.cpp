/*
 * Recolours a picture by rendering it through one texture shader, with the settings held in a
 * material that the whole world shares. ColorifyTexture writes its colours and ranges into that
 * material and then renders input into output, so each bake must set whatever it depends on. The
 * component finds its source by name, keeps a target of matching size and runs the same bake on
 * start, on every update or whenever Apply is called.
 */
#include "game/player/ColorifyToTexture.h"

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/TextureShaders.h"

namespace game {

namespace {
// One baker material per world (the bakes of one machine share it).
struct BakerMaterialHolder {
    engine::Material material{ColorifyToTexture::kShader, engine::ShaderKind::Unlit};
};
}  // namespace

engine::Material& ColorifyToTexture::BakerMaterial(engine::World& world) {
    // The first call creates the holder and later calls return it, so values written by one bake
    // are still there at the next.
    if (auto* held = world.Registry().Get<BakerMaterialHolder>()) return held->material;
    return world.Registry().Emplace<BakerMaterialHolder>().material;
}

bool ColorifyToTexture::ColorifyTexture(engine::World& world, const engine::Texture& input,
                                        engine::Texture& output, const ColorifyParameters& p,
                                        bool linearCorrection) {
    engine::Material& m = BakerMaterial(world);
    // The flag is inverted: linear correction sets _linear to 0, and leaving it off, as Apply
    // does, sets 1.
    m.SetFloat("_linear", linearCorrection ? 0.f : 1.f);
    m.SetColor("_Color", p.multiplierColor);
    m.SetColor("_PatCol", p.patternColor);
    m.SetColor("_NewColor", p.newColor);
    m.SetFloat("_Range", p.range);
    m.SetFloat("_HueRange", p.hueRange);
    if (p.twoColors) {
        m.SetColor("_PatCol2", p.patternColor2);
        m.SetColor("_NewColor2", p.newColor2);
        m.SetFloat("_Range2", p.range2);
        m.SetFloat("_HueRange2", p.hueRange2);
    } else {
        // A one-colour bake must not swap the last bake's second colour.
        m.SetFloat("_Range2", 0.f);
        m.SetFloat("_HueRange2", 0.f);
    }
    const bool done = engine::TextureShaders::Of(world).Render(kShader, m, input, output);
    if (!done)
        world.Logger().Warning("The colour baker cannot bake '" + input.Name() + "' into '" + output.Name() +
                               "' (a render target, or sizes that differ)");
    return done;
}

void ColorifyTextureUpdater::Register(engine::World& world) {
    world.Types()
        .Register<ColorifyTextureUpdater>("ColorifyTextureUpdater")
        .Field("twoColors", &ColorifyTextureUpdater::twoColors)
        .Field("patternColor", &ColorifyTextureUpdater::patternColor)
        .Field("newColor", &ColorifyTextureUpdater::newColor)
        .Field("range", &ColorifyTextureUpdater::range)
        .Field("hueRange", &ColorifyTextureUpdater::hueRange)
        .Field("patternColor2", &ColorifyTextureUpdater::patternColor2)
        .Field("newColor2", &ColorifyTextureUpdater::newColor2)
        .Field("range2", &ColorifyTextureUpdater::range2)
        .Field("hueRange2", &ColorifyTextureUpdater::hueRange2)
        .Field("multiplierColor", &ColorifyTextureUpdater::multiplierColor)
        .Field("applyOnStart", &ColorifyTextureUpdater::applyOnStart)
        .Field("applyOnUpdate", &ColorifyTextureUpdater::applyOnUpdate)
        .Field("source", &ColorifyTextureUpdater::source)
        .Field("output", &ColorifyTextureUpdater::output)
        .Method("Apply", &ColorifyTextureUpdater::Apply);
}

// Copies the fields on each call, so values changed at run time show up at the next bake. A source
// that is not found leaves the previous output as it was.
void ColorifyTextureUpdater::Apply() {
    engine::MaterialLibrary& library = engine::MaterialLibrary::Of(GetWorld());
    engine::TexturePtr input = library.FindTexture(source);
    if (!input) {
        GetWorld().Logger().Warning(GetGameObject().Name() + ": no picture named '" + source + "' to bake");
        return;
    }
    parameters_.twoColors = twoColors;
    parameters_.patternColor = patternColor;
    parameters_.newColor = newColor;
    parameters_.range = range;
    parameters_.hueRange = hueRange;
    parameters_.multiplierColor = multiplierColor;
    // When skipped, parameters_ may still hold older second-colour values. They have no effect,
    // because ColorifyTexture reads them only while twoColors is set.
    if (twoColors) {
        parameters_.patternColor2 = patternColor2;
        parameters_.newColor2 = newColor2;
        parameters_.range2 = range2;
        parameters_.hueRange2 = hueRange2;
    }
    // The bake needs equal sizes, so the target is reused while the source keeps its size and
    // replaced when it changes. After a 256x256 source, a 512x256 one differs in width and gets a
    // new texture.
    if (!output_ || output_->Width() != input->Width() || output_->Height() != input->Height()) {
        output_ = std::make_shared<engine::Texture>(output.empty() ? source + " (Baked)" : output,
                                                    input->Width(), input->Height());
        // Each replacement has to be published again, or the library would go on handing out the
        // old texture under this name.
        if (!output.empty()) library.SetGlobalTexture(output, output_);
    }
    ColorifyToTexture::ColorifyTexture(GetWorld(), *input, *output_, parameters_, false);
}

void ColorifyTextureUpdater::Start() {
    if (applyOnStart) Apply();
}

void ColorifyTextureUpdater::Update() {
    if (applyOnUpdate) Apply();
}

}  // namespace game
