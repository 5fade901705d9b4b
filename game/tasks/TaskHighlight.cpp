/*
 * Prepares two material lists per renderer, plain and outlined, and switches between them. Build
 * stores the lists without touching the renderers; Show then assigns one of them.
 */
#include "game/tasks/TaskHighlight.h"

#include <memory>

#include "engine/render/Renderer.h"

namespace game {

engine::MaterialPtr MakeOutlinedCopy(const engine::Material* highlight, const engine::Material& replaced) {
    if (!highlight) return nullptr;
    auto copy = std::make_shared<engine::Material>(*highlight);
    copy->SetName(replaced.Name() + " (Highlight)");
    copy->setMainTexture(replaced.mainTexture());
    // A colour is copied only if the replaced material has it; otherwise the highlight's own value
    // stays.
    for (const char* colour : {"_Color", "_EmissionColor", "_NewColor"})
        if (replaced.HasProperty(colour)) copy->SetColor(colour, replaced.GetColor(colour));
    return copy;
}

void TaskHighlight::Build(const std::vector<engine::Ref<engine::Renderer>>& renderers,
                          std::int32_t outlineIndex, const engine::Material* highlight) {
    data_.clear();
    for (const auto& ref : renderers) {
        MaterialData d;
        d._renderer = ref;
        d._outlineIndex = outlineIndex;
        // The current materials are taken as the plain ones, so Build must run while the highlight
        // is off, or the outlined copies would be stored as the originals.
        if (engine::Renderer* r = ref.Get()) d._materials = r->SharedMaterials();
        d._outlined = d._materials;
        if (outlineIndex >= 0 && outlineIndex < static_cast<std::int32_t>(d._materials.size()) &&
            d._materials[outlineIndex])
            if (engine::MaterialPtr copy = MakeOutlinedCopy(highlight, *d._materials[outlineIndex]))
                d._outlined[outlineIndex] = copy;
        data_.push_back(std::move(d));
    }
}

void TaskHighlight::Show(bool show) {
    shown_ = show;
    for (MaterialData& d : data_)
        if (engine::Renderer* r = d._renderer.Get()) r->SetSharedMaterials(show ? d._outlined : d._materials);
}

}  // namespace game
