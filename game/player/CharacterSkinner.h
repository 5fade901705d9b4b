// Colours and hats of bodies. CharacterSkinner paints a body (and its lower-detail copies) in a
// colour of the main settings' table and shows at most one of its hats; PlayerSkinner is the
// player's variant that applies a chosen colour and hat (Customize), colours the body's other
// parts with the same material and follows the camera's first/third person switch.
// PlayerSkinEvent hands a player colour on to scene listeners (icons, UI tints).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "engine/render/Renderer.h"

namespace engine {
class CameraController;
class World;
struct ViewType;
}  // namespace engine

namespace game {

// The shuffled colour sequence every `_notRepeated` skinner of one world draws from.
struct UniqueSkinColors {
    std::vector<std::int32_t> _uniqueColors;
    std::int32_t _uniqueColorIndex = 0;
    bool _uniqueColorsSetup = false;
    static UniqueSkinColors& Of(engine::World& world);
};

class CharacterSkinner : public engine::Component {
public:
    static void Register(engine::World& world);

    void Init();
    virtual void InternalInit() {}
    // Colours the body (a drawn colour, and a random hat or none).
    virtual void Refresh();
    virtual void SetMaterial(engine::MaterialPtr material);
    engine::Renderer* Renderer() const { return _renderer.Get(); }
    void SetRenderer(engine::Renderer* renderer) { _renderer = renderer; }
    std::int32_t SelectedHat() const { return _selectedHat; }
    // The colour index the last Refresh drew (-1 before any).
    std::int32_t LastColor() const { return lastColor_; }

    void Awake() override;
    void Start() override;

    bool _manualRefresh = false;
    bool _notRepeated = false;
    bool _hasEmission = false;
    std::vector<engine::Ref<engine::Renderer>> _hats;  // hat n at index n - 1
    engine::Ref<engine::Renderer> _renderer;
    std::vector<engine::Ref<engine::Renderer>> _lodRenderers;

protected:
    void ShowOnlyHat(std::int32_t index, const engine::Color& color);
    void PaintMaterial(engine::Material& material, const engine::Color& color) const;
    std::int32_t _selectedHat = 0;
    bool _init = false;
    std::int32_t lastColor_ = -1;
};

class PlayerSkinner : public CharacterSkinner {
public:
    static void Register(engine::World& world);

    // Paints colour index `color` and shows hat number `hat` (0: none).
    void Customize(std::int32_t color, std::int32_t hat);
    // With the player's saved colour and hat.
    void Refresh() override;
    void Refresh(std::int32_t customHat);
    void Randomize();
    void SetMaterial(engine::MaterialPtr material) override;
    void InternalInit() override;
    void RegisterCameraEvents();
    bool AddCameraEvents() const { return _addCameraEvents; }
    void SetAddCameraEvents(bool add);
    void ShowPerspectiveRenderers(bool show);
    std::int32_t Color() const { return _color; }
    std::int32_t Hat() const { return _hat; }
    // The material the colour went into (shared by the extra and LOD renderers).
    engine::MaterialPtr ColoredMaterial() const { return coloured_; }

    void OnDestroy() override;

    bool _addCameraEvents = true;
    std::vector<engine::Ref<engine::Renderer>> _extraRenderers;
    std::vector<engine::Ref<engine::Renderer>> _thirdPersonOnly;
    bool _firstPersonHats = false;
    std::int32_t _colorableMaterialIndex = 0;

private:
    engine::Routine CameraEventsRoutine();
    void OnViewType(const engine::ViewType& view, bool activated);
    void StopCameraEvents();
    engine::Ref<engine::CameraController> _camera;
    std::int32_t _color = 0;
    std::int32_t _hat = 0;
    bool _cameraEventsRegistered = false;
    engine::SubscriptionId cameraSubscription_ = 0;
    engine::MaterialPtr coloured_;
};

class PlayerSkinEvent : public engine::Component {
public:
    static void Register(engine::World& world);
    void SetColor(std::int32_t color);
    void SetColor(const engine::Color& color);
    void Start() override;

    // Scene listeners get the colour as "#rrggbbaa"; code listeners the colour itself.
    engine::SceneEvent<std::string> _onColor;
    engine::Callback<const engine::Color&> OnColor;
    bool _set = false;
};

// Registers the skinners, the skin event and the menu characters.
void RegisterSkinTypes(engine::World& world);

}  // namespace game
