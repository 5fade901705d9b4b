// The highlight of a task station that is still to do: for each outlined renderer, its own
// materials and the same list with one slot swapped for a copy of the highlight material that
// keeps the replaced material's texture and colours (the station's materials are colour-only, so
// a copy of the texture alone would paint every console the highlight's white).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Material.h"

namespace engine {
class Renderer;
}

namespace game {

struct MaterialData {
    engine::Ref<engine::Renderer> _renderer;
    std::vector<engine::MaterialPtr> _materials;
    std::int32_t _outlineIndex = 0;
    std::vector<engine::MaterialPtr> _outlined;
};

// The outlined copy of `replaced`: the highlight's shader and outline, the replaced material's
// main texture and colours. Null without a highlight material.
engine::MaterialPtr MakeOutlinedCopy(const engine::Material* highlight, const engine::Material& replaced);

class TaskHighlight {
public:
    // One entry per renderer; an index outside a renderer's slots leaves its outlined list a
    // plain copy, so the highlight shows nothing there.
    void Build(const std::vector<engine::Ref<engine::Renderer>>& renderers, std::int32_t outlineIndex,
               const engine::Material* highlight);
    void Show(bool show);
    bool Shown() const { return shown_; }
    const std::vector<MaterialData>& Data() const { return data_; }

private:
    std::vector<MaterialData> data_;
    bool shown_ = false;
};

}  // namespace game
