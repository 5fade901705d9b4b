// Internal to engine/ui: the running canvases and layout groups of a world, kept as they enable
// and disable so the UI system never searches the scenes for them.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class Canvas;
class CanvasGroup;
class LayoutGroup;

struct UiElements {
    std::vector<Ref<Canvas>> canvases;
    std::vector<Ref<LayoutGroup>> layouts;
    std::vector<Ref<CanvasGroup>> groups;

    static UiElements& Of(World& world) {
        if (auto* e = world.Registry().Get<UiElements>()) return *e;
        return world.Registry().Emplace<UiElements>();
    }
    template <class T>
    static void Add(std::vector<Ref<T>>& list, T* item) {
        for (auto& r : list)
            if (r.Get() == item) return;
        list.push_back(Ref<T>(item));
    }
    template <class T>
    static void Remove(std::vector<Ref<T>>& list, T* item) {
        std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
    }
};

}  // namespace engine
