/*
 * Colours characters and picks their hats. CharacterSkinner draws a random palette colour, or
 * takes the next one from a shuffled order shared by the whole world, and paints its renderers
 * with it. PlayerSkinner is told the colour and hat instead, from the saved look, a caller or a
 * random draw, and each of these paths ends in Customize. It can also follow the camera's view
 * type to switch some renderers on and off. PlayerSkinEvent only announces a colour to listeners,
 * as a hex string and as a colour value.
 */
#include "game/player/CharacterSkinner.h"

#include <cstdio>

#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/render/Renderer.h"
#include "game/network/NetworkProviders.h"
#include "game/player/ColorifyToTexture.h"
#include "game/player/MenuCharacters.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {
const std::vector<engine::Color>& Palette(engine::World& world) {
    // Gives callers a valid reference when there are no settings; they see an empty palette and
    // must check the size before indexing.
    static const std::vector<engine::Color> none;
    const MainSettings* settings = MainSettings::Instance(world);
    return settings ? settings->PlayerColors() : none;
}
}  // namespace

// Created on first use and kept in the world's registry, so all skinners of one world draw from
// the same order.
UniqueSkinColors& UniqueSkinColors::Of(engine::World& world) {
    if (UniqueSkinColors* c = world.Registry().Get<UniqueSkinColors>()) return *c;
    return world.Registry().Emplace<UniqueSkinColors>();
}

// ---- CharacterSkinner ----

void CharacterSkinner::Register(engine::World& world) {
    world.Types()
        .Register<CharacterSkinner>("CharacterSkinner")
        .Field("_manualRefresh", &CharacterSkinner::_manualRefresh)
        .Field("_notRepeated", &CharacterSkinner::_notRepeated)
        .Field("_hasEmission", &CharacterSkinner::_hasEmission)
        .Field("_hats", &CharacterSkinner::_hats)
        .Field("_renderer", &CharacterSkinner::_renderer)
        .Field("_lodRenderers", &CharacterSkinner::_lodRenderers);
}

void CharacterSkinner::Awake() {
    Init();
}

// Runs its body once. Customize and Refresh call it too, so a skinner can be used before its
// Awake.
void CharacterSkinner::Init() {
    if (_init) return;
    _init = true;
    // A renderer assigned in the scene wins; otherwise the one on the same object is used.
    if (!_renderer) _renderer = GetComponent<engine::Renderer>();
    InternalInit();
}

void CharacterSkinner::Start() {
    UniqueSkinColors& unique = UniqueSkinColors::Of(GetWorld());
    const int count = static_cast<int>(Palette(GetWorld()).size());
    // The first skinner to start builds the order for all; later ones find the flag set and
    // continue from the shared index.
    if (!unique._uniqueColorsSetup) {
        // A random permutation: draw the remaining indexes one by one.
        std::vector<std::int32_t> left(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            left[static_cast<std::size_t>(i)] = i;
        unique._uniqueColors.clear();
        while (!left.empty()) {
            // The upper bound is excluded, so the pick is a valid index into what is left. Erasing
            // it keeps any colour from appearing twice: from 0, 1, 2, picks 1, 1, 0 give the order
            // 1, 2, 0.
            const int pick = GetWorld().Random().Range(0, static_cast<int>(left.size()));
            unique._uniqueColors.push_back(left[static_cast<std::size_t>(pick)]);
            left.erase(left.begin() + pick);
        }
        unique._uniqueColorIndex = 0;
        unique._uniqueColorsSetup = true;
    }
    if (!_manualRefresh) Refresh();
}

void CharacterSkinner::PaintMaterial(engine::Material& material, const engine::Color& color) const {
    material.SetColor("_NewColor", color);
    if (_hasEmission) material.SetColor("_EmissionColor", color);
}

void CharacterSkinner::Refresh() {
    engine::World& world = GetWorld();
    const std::vector<engine::Color>& palette = Palette(world);
    if (palette.empty()) return;
    std::int32_t index = 0;
    if (_notRepeated) {
        UniqueSkinColors& unique = UniqueSkinColors::Of(world);
        // The order is built in Start, so a non-repeating Refresh that runs before any Start has
        // nothing to draw and paints nothing.
        if (unique._uniqueColors.empty()) return;
        index = unique._uniqueColors[static_cast<std::size_t>(unique._uniqueColorIndex)];
        if (++unique._uniqueColorIndex >= static_cast<std::int32_t>(unique._uniqueColors.size())) {
            // Going back to 0 keeps the index valid if Refresh runs again before another Start
            // reshuffles; the old order is then replayed.
            unique._uniqueColorIndex = 0;
            unique._uniqueColorsSetup = false;  // a new shuffle at the next first frame
        }
    } else {
        index = world.Random().Range(0, static_cast<int>(palette.size()));
    }
    lastColor_ = index;
    const engine::Color& c = palette[static_cast<std::size_t>(index)];
    if (engine::Renderer* r = _renderer.Get())
        if (engine::MaterialPtr m = r->GetMaterial()) PaintMaterial(*m, c);
    for (const auto& lod : _lodRenderers)
        if (engine::Renderer* r = lod.Get())
            if (engine::MaterialPtr m = r->GetMaterial()) PaintMaterial(*m, c);
    // -1 means no hat and is as likely as any single hat: three hats give a draw from -1 to 2.
    if (!_hats.empty()) ShowOnlyHat(world.Random().Range(-1, static_cast<int>(_hats.size())), c);
}

void CharacterSkinner::ShowOnlyHat(std::int32_t index, const engine::Color& color) {
    // Every hat is visited, so whichever one was active before is switched off; -1 matches none
    // and leaves the head bare.
    for (std::size_t i = 0; i < _hats.size(); ++i)
        if (engine::Renderer* hat = _hats[i].Get())
            hat->GetGameObject().SetActive(static_cast<std::int32_t>(i) == index);
    _selectedHat = index;
    if (index >= 0 && index < static_cast<std::int32_t>(_hats.size()))
        if (engine::Renderer* hat = _hats[static_cast<std::size_t>(index)].Get())
            if (engine::MaterialPtr m = hat->GetMaterial()) m->SetColor("_NewColor", color);
}

void CharacterSkinner::SetMaterial(engine::MaterialPtr material) {
    if (engine::Renderer* r = _renderer.Get()) r->SetSharedMaterial(std::move(material));
}

// ---- PlayerSkinner ----

void PlayerSkinner::Register(engine::World& world) {
    world.Types()
        .Register<PlayerSkinner, CharacterSkinner>("PlayerSkinner")
        .Field("_addCameraEvents", &PlayerSkinner::_addCameraEvents)
        .Field("_extraRenderers", &PlayerSkinner::_extraRenderers)
        .Field("_thirdPersonOnly", &PlayerSkinner::_thirdPersonOnly)
        .Field("_firstPersonHats", &PlayerSkinner::_firstPersonHats)
        .Field("_colorableMaterialIndex", &PlayerSkinner::_colorableMaterialIndex);
}

void PlayerSkinner::InternalInit() {
    if (_addCameraEvents) StartRoutine(CameraEventsRoutine());
}

engine::Routine PlayerSkinner::CameraEventsRoutine() {
    // The scene's camera may be made in the same frame as the body.
    co_await engine::NextFrame{};
    // The flag is read again after the wait because SetAddCameraEvents(false) may have been called
    // during that frame.
    if (_addCameraEvents) RegisterCameraEvents();
}

// Here hat is one-based, with 0 for none, while _selectedHat is a zero-based index: hat 3 shows
// _hats[2]. A colour outside the palette is painted white with a warning, and a hat outside the
// list shows none.
void PlayerSkinner::Customize(std::int32_t color, std::int32_t hat) {
    Init();
    _color = color;
    _hat = hat;
    const std::vector<engine::Color>& palette = Palette(GetWorld());
    const bool known = color >= 0 && color < static_cast<std::int32_t>(palette.size());
    const engine::Color c =
        known ? palette[static_cast<std::size_t>(color)] : engine::Color{1.f, 1.f, 1.f, 1.f};
    if (!known)
        GetWorld().Logger().Warningf("{}: colour {} is not in the player colours", GetGameObject().Name(),
                                     color);

    // Dropped first so that a body without a renderer, or with too few slots, does not hand a
    // material from an earlier call to the other renderers.
    coloured_.reset();
    if (engine::Renderer* r = _renderer.Get()) {
        const std::vector<engine::MaterialPtr>& own = r->Materials();
        const auto slot = static_cast<std::size_t>(std::max(_colorableMaterialIndex, 0));
        if (slot < own.size()) coloured_ = own[slot];
        if (coloured_) PaintMaterial(*coloured_, c);
    }
    // The extra and LOD renderers receive the very material just painted, so they match the body
    // without being painted separately.
    if (coloured_) {
        auto share = [&](engine::Renderer* r) {
            if (!r) return;
            if (_colorableMaterialIndex == 0) {
                r->SetSharedMaterial(coloured_);
                return;
            }
            // Replaces only the colourable slot and keeps the rest; a renderer with too few slots
            // keeps its materials unchanged.
            std::vector<engine::MaterialPtr> slots = r->SharedMaterials();
            const auto slot = static_cast<std::size_t>(_colorableMaterialIndex);
            if (slot < slots.size()) slots[slot] = coloured_;
            r->SetSharedMaterials(std::move(slots));
        };
        for (const auto& extra : _extraRenderers)
            share(extra.Get());
        for (const auto& lod : _lodRenderers)
            share(lod.Get());
    }

    // The previous hat goes off before the new one comes on, so choosing the same hat again still
    // ends with it shown.
    if (_selectedHat >= 0 && _selectedHat < static_cast<std::int32_t>(_hats.size()))
        if (engine::Renderer* old = _hats[static_cast<std::size_t>(_selectedHat)].Get())
            old->GetGameObject().SetActive(false);
    if (hat >= 1 && hat <= static_cast<std::int32_t>(_hats.size())) {
        if (engine::Renderer* shown = _hats[static_cast<std::size_t>(hat - 1)].Get()) {
            shown->GetGameObject().SetActive(true);
            if (engine::MaterialPtr m = shown->GetMaterial()) m->SetColor("_NewColor", c);
            if (engine::CameraController* camera = _camera.Get(); camera && _firstPersonHats)
                shown->SetEnabled(!camera->IsFirstPerson());
        }
        _selectedHat = hat - 1;
    }
}

void PlayerSkinner::Refresh() {
    Init();
    // Without a saved look, colour 0 and no hat are used.
    const IPlayerLook* look = GetWorld().Provider<IPlayerLook>("the player's saved look");
    Customize(look ? look->SavedColor() : 0, look ? look->SavedHat() : 0);
}

void PlayerSkinner::Refresh(std::int32_t customHat) {
    const IPlayerLook* look = GetWorld().Provider<IPlayerLook>("the player's saved look");
    Customize(look ? look->SavedColor() : 0, customHat);
}

void PlayerSkinner::Randomize() {
    const int colors = static_cast<int>(Palette(GetWorld()).size());
    const IHatCatalogue* hats = GetWorld().Provider<IHatCatalogue>("the hat catalogue");
    // At least 1 keeps the range from being empty when there is no palette; colour 0 is then
    // unknown to Customize and comes out white.
    const int color = GetWorld().Random().Range(0, std::max(colors, 1));
    // The + 1 makes room for 0, no hat: a catalogue of four gives 0 to 4.
    Customize(color, GetWorld().Random().Range(0, (hats ? hats->HatCount() : 0) + 1));
}

void PlayerSkinner::SetMaterial(engine::MaterialPtr material) {
    if (engine::Renderer* r = _renderer.Get()) {
        if (_colorableMaterialIndex == 0) {
            r->SetSharedMaterial(std::move(material));
        } else {
            std::vector<engine::MaterialPtr> slots = r->SharedMaterials();
            const auto slot = static_cast<std::size_t>(_colorableMaterialIndex);
            if (slot < slots.size()) slots[slot] = std::move(material);
            r->SetSharedMaterials(std::move(slots));
        }
    }
    // The new material does not carry the player's colour yet, so the current look is applied
    // again, which also passes the material on to the extra and LOD renderers.
    Customize(_color, _hat);
}

void PlayerSkinner::RegisterCameraEvents() {
    if (!_firstPersonHats || _cameraEventsRegistered) return;
    engine::CameraController* camera = GetWorld().FindObjectOfType<engine::CameraController>();
    // The registered flag is still unset here, so a later call can try again once a camera exists.
    if (!camera) return;
    _camera = camera;
    _cameraEventsRegistered = true;
    // The handler captures this, so the subscription is kept for StopCameraEvents to remove before
    // the skinner goes away.
    cameraSubscription_ = camera->onViewTypeChanged.Add(
        [this](const engine::ViewType& view, bool activated) { OnViewType(view, activated); });
    ShowPerspectiveRenderers(false);
}

void PlayerSkinner::OnViewType(const engine::ViewType& view, bool) {
    // As the game has it: these renderers are on exactly when the view is a first-person one.
    ShowPerspectiveRenderers(view.firstPerson);
}

void PlayerSkinner::ShowPerspectiveRenderers(bool show) {
    for (const auto& r : _thirdPersonOnly)
        if (engine::Renderer* renderer = r.Get()) renderer->SetEnabled(show);
    if (_selectedHat >= 0 && _selectedHat < static_cast<std::int32_t>(_hats.size()))
        if (engine::Renderer* hat = _hats[static_cast<std::size_t>(_selectedHat)].Get())
            hat->SetEnabled(show);
}

// Turning it on subscribes nothing by itself: InternalInit reads the flag when Init runs, so it
// has to be set before then. Turning it off takes effect at once.
void PlayerSkinner::SetAddCameraEvents(bool add) {
    _addCameraEvents = add;
    if (!add) StopCameraEvents();
}

void PlayerSkinner::StopCameraEvents() {
    // Makes repeated calls harmless, such as switching the events off and then destroying the
    // object.
    if (!_cameraEventsRegistered) return;
    if (engine::CameraController* camera = _camera.Get())
        camera->onViewTypeChanged.Remove(cameraSubscription_);
    _cameraEventsRegistered = false;
    cameraSubscription_ = 0;
}

void PlayerSkinner::OnDestroy() {
    StopCameraEvents();
}

// ---- PlayerSkinEvent ----

void PlayerSkinEvent::Register(engine::World& world) {
    world.Types().Register<PlayerSkinEvent>("PlayerSkinEvent").Field("_onColor", &PlayerSkinEvent::_onColor);
}

void PlayerSkinEvent::Start() {
    // A colour announced before Start is kept; the saved one would otherwise overwrite it.
    if (_set) return;
    const IPlayerLook* look = GetWorld().Provider<IPlayerLook>("the player's saved look");
    SetColor(look ? look->SavedColor() : 0);
}

void PlayerSkinEvent::SetColor(std::int32_t color) {
    const std::vector<engine::Color>& palette = Palette(GetWorld());
    if (color < 0 || color >= static_cast<std::int32_t>(palette.size())) {
        GetWorld().Logger().Warningf("{}: colour {} is not in the player colours", GetGameObject().Name(),
                                     color);
        // Leaves _set alone, so after a bad index Start can still announce the saved colour.
        return;
    }
    SetColor(palette[static_cast<std::size_t>(color)]);
}

void PlayerSkinEvent::SetColor(const engine::Color& color) {
    _set = true;
    // Room for '#', eight hex digits and the terminating zero.
    char hex[10];
    // Clamps first so each channel fits two digits, then rounds by adding a half: 0.5 gives 127.5
    // + 0.5 = 128, written as 80.
    auto byte = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b),
                  byte(color.a));
    _onColor.Invoke(std::string(hex));
    OnColor.Invoke(color);
}

void RegisterSkinTypes(engine::World& world) {
    CharacterSkinner::Register(world);
    PlayerSkinner::Register(world);
    PlayerSkinEvent::Register(world);
    ColorifyTextureUpdater::Register(world);
    MenuCharacters::Register(world);
}

}  // namespace game
