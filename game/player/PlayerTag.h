// The name tag and shape mark over a player's head: its name, the name of its colour and a shape
// that stands for the colour, so players tell each other apart without telling colours apart.
// A tag shows only over a body this machine shows (never over an invisible player to impostors,
// a ghost to the living or a hidden player to impostors), never over the machine's own
// character, never through walls, and only while the player keeps tags on in the settings.
// The world's tags are placed together (PlayerTagLayout.h): stacked where they would cover each
// other, left out under the HUD's panels, fainter far away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/player/PlayerTagLayout.h"
#include "game/player/PlayerVisibility.h"

namespace engine {
class GameObject;
class Image;
class Text;
class World;
}  // namespace engine

namespace game {

class NetworkedPlayer;
class PlayerTagBoard;

// Whether the player keeps tags on ("PlayerTags" in the preferences, 1 by default).
class PlayerTagOptions {
public:
    static constexpr const char* SHOW_TAGS_PATH = "PlayerTags";
    static PlayerTagOptions& Of(engine::World& world);
    bool Shown() const { return shown_; }
    void SetShown(engine::World& world, bool shown);

private:
    bool shown_ = true;
};

// The tag's rule: over a body this machine shows, not over its own character, tags on.
bool TagVisible(const PlayerFacts& player, const PlayerFacts* local, bool isLocal, bool tagsOn);

class PlayerTag : public engine::Component {
public:
    static void Register(engine::World& world);
    // Puts the template's tag over the player (a child of its root, so it goes and hides with it).
    static PlayerTag* Attach(NetworkedPlayer& player, const std::string& templateName);

    // The facts, the local character and the setting allow the tag (the camera aside).
    bool Allowed() const;
    // The tag is on screen this frame.
    bool Shown() const;
    // "Name (Colour)" as the tag reads, and the mark's shape.
    std::string LabelText() const;
    std::string MarkShape() const;
    // Where the tag is on screen (pixels, y down) and how strongly it is drawn, as of this frame.
    engine::UiRect ScreenBox() const;
    float Alpha() const { return alpha_; }

    void LateUpdate() override;

    // Scene values.
    engine::Ref<engine::GameObject> _content;  // the part moved over the head and shown or hidden
    engine::Ref<engine::Image> _mark;
    engine::Ref<engine::Text> _label;
    float _height = 1.75f;        // metres above the body's feet
    float _maxDistance = 25.f;    // metres from the camera
    std::uint32_t _occluderLayers = (1u << 8) | (1u << 9);  // ground and walls hide a tag behind them
    std::vector<std::string> _marks;       // a shape per colour index
    std::vector<std::string> _colorNames;  // a name per colour index
    int _panelSortOrder = 5;  // canvases from this sort order up are the HUD a tag keeps clear of

private:
    friend class PlayerTagBoard;
    NetworkedPlayer* Player() const;
    float CanvasScale() const;
    // Where the tag would go alone this frame, and putting it where the board placed it.
    TagPlace Wanted() const;
    void Apply(const TagPlace& place);
    engine::Ref<NetworkedPlayer> player_;
    float alpha_ = 0.f;
};

}  // namespace game
