// A name on the map where its object stands (a room's name over the room): a map item whose icon
// is a line of text. By default only the full-screen map shows it; the small map is too tight
// for words.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/minimap/MiniMap.h"

namespace engine {

class Text;

class MapLabel : public MapItem {
public:
    std::string _text;
    float _fontSize = 20.f;
    Color _textColor{0.92f, 0.95f, 1.f, 0.95f};
    bool _fullScreenOnly = true;

    // The label's text on the map (null before the icon exists).
    Text* LabelText() const { return label_.Get(); }

    void Awake() override;
    void LateUpdate() override;

protected:
    void OnIconItemCreated(GameObject& iconItem) override;

private:
    Ref<Text> label_;
};

void RegisterMapLabel(World& world);

}  // namespace engine
