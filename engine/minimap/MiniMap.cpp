/*
 * Draws a top-down map on its own canvas from a camera rendered on demand, and keeps item icons
 * placed over it. MiniMap builds its objects once in Awake and, while enabled, publishes itself in
 * the world's registry, where items find it through Of. Each late update runs in a fixed order:
 * fit the canvas, redraw or slide the picture, then place the icons. Items make their icon and
 * register themselves once a map exists, so either may come first. Items only switch their icons
 * off; switching them back on is left to PlaceIcons.
 */
#include "engine/minimap/MiniMap.h"

#include "engine/minimap/MapLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// The registry entry of the world's current map.
struct CurrentMap {
    Ref<MiniMap> map;
};

GameObject* MakeUi(World& world, const char* name, Transform* parent) {
    GameObject* obj = world.CreateObject(name, parent);
    obj->AddComponent<RectTransform>();
    return obj;
}

}  // namespace

// ---- MiniMap ----

MiniMap* MiniMap::Of(World& world) {
    auto* current = world.Registry().Get<CurrentMap>();
    return current ? current->map.Get() : nullptr;
}

void MiniMap::Awake() {
    BuildObjects();
}

void MiniMap::OnEnable() {
    World& w = GetWorld();
    auto* current = w.Registry().Get<CurrentMap>();
    if (!current) current = &w.Registry().Emplace<CurrentMap>();
    current->map.Reset(this);
    if (canvasObject_) canvasObject_->SetActive(true);
    pictureDirty_ = true;  // the level may have changed while the map was away
}

void MiniMap::OnDisable() {
    // Only the current map clears the entry: if a second map was enabled after this one, disabling
    // this one must not take the second away.
    if (auto* current = GetWorld().Registry().Get<CurrentMap>(); current && current->map.Get() == this)
        current->map.Reset();
    if (canvasObject_) canvasObject_->SetActive(false);
}

void MiniMap::OnDestroy() {
    World& w = GetWorld();
    // The canvas and camera objects are not children of the map's object, so they are destroyed
    // here by hand; the frame, picture and icons hang under the canvas.
    if (canvasObject_) w.Destroy(canvasObject_.Get());
    if (camera_) w.Destroy(&camera_->GetGameObject());
}

// Runs once, from Awake. The sort order, frame colour and hidden layers are read here and by no
// other method of the class, so later changes to those fields do not reach the built objects.
void MiniMap::BuildObjects() {
    World& w = GetWorld();
    // The map's own canvas lives beside the map (not under it), so moving the map object moves
    // nothing on the screen.
    GameObject* canvasObj = MakeUi(w, "MiniMap Canvas", nullptr);
    auto* canvas = canvasObj->AddComponent<Canvas>();
    canvas->_sortOrder = _sortOrder;
    canvasObject_.Reset(canvasObj);
    canvas_.Reset(canvas);
    FitCanvas();

    GameObject* frame = MakeUi(w, "MiniMap Frame", &canvasObj->GetTransform());
    auto* bg = frame->AddComponent<Image>();
    bg->_sprite = "Rounded";
    bg->_cornerRadius = 18.f;
    bg->_color = _frameColor;
    frame_.Reset(frame);

    GameObject* pic = MakeUi(w, "MiniMap Picture", &frame->GetTransform());
    pic->GetComponent<RectTransform>()->Stretch(6.f, 6.f, 6.f, 6.f);
    auto* img = pic->AddComponent<Image>();
    img->_color = Color{1.f, 1.f, 1.f, 0.95f};
    img->_raycastTarget = false;
    img->uv = Vector4{0.f, 1.f, 1.f, 0.f};  // render targets are stored bottom row first
    picture_.Reset(img);

    GameObject* icons = MakeUi(w, "MiniMap Icons", &frame->GetTransform());
    icons->GetComponent<RectTransform>()->Stretch(6.f, 6.f, 6.f, 6.f);
    icons_.Reset(icons);

    // The top-down picture, when the world draws pictures at all.
    if (w.Types().Find("Camera")) {
        GameObject* camObj = w.CreateObject("MiniMap Camera");
        auto* cam = camObj->AddComponent<Camera>();
        cam->_orthographic = true;
        cam->_fog = false;
        cam->_depth = -50.f;
        cam->_nearClipPlane = 0.5f;
        // The camera hangs at _cameraHeight, so twice that reaches equally far below zero: a
        // height of 80 covers world heights from 79.5 down to -80.
        cam->_farClipPlane = _cameraHeight * 2.f;
        cam->_backgroundColor = Color{0.04f, 0.05f, 0.09f, 1.f};
        std::uint32_t hidden = 0;
        // Each known layer sets one bit, and a name NameToLayer answers with a negative number is
        // skipped. Hiding layers 3 and 5, for example, gives 0x28, and the inverted mask draws the
        // rest.
        for (const std::string& name : _hiddenLayers)
            if (int layer = w.Layers().NameToLayer(name); layer >= 0) hidden |= 1u << layer;
        cam->_cullingMask = ~hidden;
        pictureTexture_ = std::make_shared<RenderTexture>(_pictureSize, _pictureSize, 16, "MiniMap");
        cam->targetTexture = pictureTexture_;
        camObj->GetTransform().SetEulerAngles(Vector3{90.f, 0.f, 0.f});
        // Drawn on request by UpdatePicture, a few times a second, not by the renderer's turn.
        cam->SetEnabled(false);
        camera_.Reset(cam);
    }
    ApplySize();
}

void MiniMap::SetFullScreen(bool fullScreen) {
    // Asking for the current size does nothing, so onSizeChanged fires only on a real change, once
    // the frame has its new layout.
    if (_fullScreen == fullScreen) return;
    _fullScreen = fullScreen;
    ApplySize();
    pictureDirty_ = true;
    onSizeChanged.Invoke(_fullScreen);
}

void MiniMap::ApplySize() {
    if (!frame_) return;
    auto* rt = frame_->GetComponent<RectTransform>();
    if (_fullScreen)
        rt->Stretch(_fullScreenMargin, _fullScreenMargin, _fullScreenMargin, _fullScreenMargin);
    else
        rt->Place(Vector2{1.f, 0.f}, Vector2{-_smallMargin.x, _smallMargin.y}, _smallSize);
}

void MiniMap::SetTarget(Transform* target) {
    _target.Reset(target);
}
Transform* MiniMap::Target() const {
    return _target.Get();
}

// Follows the frame's shape so that a metre is equally long on both axes. The small map fixes the
// width: a 260x130 frame with _smallWorldSize 32 shows 32 by 16 metres. The 1280x720 figure counts
// only before the frame exists.
Vector2 MiniMap::ViewSize() const {
    Vector2 frame = _fullScreen ? Vector2{1280.f, 720.f} - Vector2{2.f * _fullScreenMargin} : _smallSize;
    if (frame_) frame = frame_->GetComponent<RectTransform>()->Rect().Size();
    float aspect = frame.y > 0.f ? frame.x / frame.y : 1.f;
    if (!_fullScreen) return Vector2{_smallWorldSize, _smallWorldSize / std::max(0.01f, aspect)};
    // The whole level fits, with the frame's shape.
    Vector2 s = glm::max(_levelSize, Vector2{1.f});
    // One axis is widened until the shapes match: an 80x80 level in a 1200x640 frame (aspect
    // 1.875) becomes a 150x80 view.
    if (s.x / s.y < aspect)
        s.x = s.y * aspect;
    else
        s.y = s.x / aspect;
    return s;
}

Vector2 MiniMap::ViewCenter() const {
    if (_fullScreen || !_target) return _levelCenter;
    Vector3 p = _target->Position();
    return Vector2{p.x, p.z};
}

Vector2 MiniMap::WorldToMap(const Vector3& world) const {
    Vector2 c = ViewCenter(), s = ViewSize();
    // z is flipped because map y grows downwards. With centre (0, 0) and a 32 by 32 view, the
    // point x 8, z 8 lands at (0.75, 0.25).
    return Vector2{(world.x - c.x) / s.x + 0.5f, 0.5f - (world.z - c.y) / s.y};
}

void MiniMap::Register(MapItem* item) {
    // Items register from both EnsureIcon and OnEnable, so repeats are expected and dropped.
    for (auto& r : items_)
        if (r.Get() == item) return;
    items_.push_back(Ref<MapItem>(item));
}

void MiniMap::Unregister(MapItem* item) {
    std::erase_if(items_, [item](const Ref<MapItem>& r) { return !r || r.Get() == item; });
}

void MiniMap::FitCanvas() {
    // The same fit as the game's screens: the 1280x720 layout scaled by whichever side of the
    // screen is the tighter, so a portrait screen keeps the map as small beside the HUD as a
    // landscape one does.
    Canvas* canvas = canvas_.Get();
    auto* ui = GetWorld().Registry().Get<UiSystem>();
    if (!canvas || !ui) return;
    const Vector2 ref = canvas->_referenceResolution;
    const float sw = float(ui->ScreenWidth()) / std::max(1.f, ref.x);
    const float sh = float(ui->ScreenHeight()) / std::max(1.f, ref.y);
    // 0 fits by width, 1 by height. Against a 1280x720 reference, a 720x1280 screen has ratios
    // 0.56 and 1.78, so the width decides.
    canvas->_matchWidthOrHeight = sw < sh ? 0.f : 1.f;
}

int MiniMap::PicturePixels() const {
    if (!_fullScreen || !frame_ || !canvas_) return std::max(16, _pictureSize);
    const Vector2 frame = frame_->GetComponent<RectTransform>()->Rect().Size() * canvas_->Scale();
    const int side = static_cast<int>(std::ceil(std::max(frame.x, frame.y)));
    // A 1200x640 frame at canvas scale 1.5 asks for 1800 pixels and gets them; at scale 2 it asks
    // for 2400 and is held to the default limit of 2048.
    return std::clamp(side, std::max(16, _pictureSize), std::max(_pictureSize, _maxFullScreenPictureSize));
}

void MiniMap::DrawPicture(const Vector2& center, float side) {
    if (const int pixels = PicturePixels(); !pictureTexture_ || pictureTexture_->Width() != pixels) {
        pictureTexture_ = std::make_shared<RenderTexture>(pixels, pixels, 16, "MiniMap");
        camera_->targetTexture = pictureTexture_;
    }
    camera_->_orthographicSize = side * 0.5f;
    camera_->GetTransform().SetPosition(Vector3{center.x, _cameraHeight, center.y});
    camera_->Render();
    // These record what the texture now holds. UpdatePicture takes its redraw tests and uv window
    // from them, so they must change only together with a render.
    pictureCenter_ = center;
    pictureSide_ = side;
    pictureTime_ = GetWorld().Time().UnscaledTime();
    pictureDirty_ = false;
}

void MiniMap::UpdatePicture() {
    if (!camera_) return;
    Vector2 c = ViewCenter(), s = ViewSize();
    // The picture is square and covers the view's longer side, plus a margin the small map can
    // slide over while it follows its target; the full-screen view stands still and needs none.
    float side = std::max(s.x, s.y) + (_fullScreen ? 0.f : 2.f * std::max(0.f, _pictureMargin));
    double now = GetWorld().Time().UnscaledTime();
    // A hair under the interval, so 10 a second at 60 frames a second is every sixth frame and
    // not every seventh from rounding.
    bool due = pictureDirty_ || now - pictureTime_ >= static_cast<double>(_pictureInterval) - 1e-4;
    // The tolerance is a thousandth of the side, 4 cm for 40 metres, so rounding forces no redraw.
    // The recorded side starts at 0, which makes the first update draw before anything divides by
    // it.
    bool resized = std::abs(side - pictureSide_) > 1e-3f * side;
    // Slack is how far the view's centre may drift before the view leaves the picture. A 32 metre
    // view with a 4 metre margin has a side of 40, so 20 - 16 = 4 metres. Full screen it is zero
    // along the longer side, where the 1e-4 below absorbs rounding.
    Vector2 slack = Vector2{pictureSide_ * 0.5f} - s * 0.5f;
    bool outside = std::abs(c.x - pictureCenter_.x) > slack.x + 1e-4f || std::abs(c.y - pictureCenter_.y) > slack.y + 1e-4f;
    const bool repixel = pictureTexture_ && pictureTexture_->Width() != PicturePixels();
    if (due || resized || outside || repixel) DrawPicture(c, side);
    if (picture_) {
        // The part of the picture under the view (v runs north, the picture's rows south first).
        Vector2 lo = (c - s * 0.5f - pictureCenter_) / pictureSide_ + Vector2{0.5f};
        Vector2 hi = (c + s * 0.5f - pictureCenter_) / pictureSide_ + Vector2{0.5f};
        picture_->uv = Vector4{lo.x, hi.y, hi.x, lo.y};
        picture_->texture = pictureTexture_ ? pictureTexture_->NativeHandle() : 0;
        picture_->_color.a = picture_->texture ? 0.95f : 0.f;  // nothing drawn yet: only the frame shows
    }
}

void MiniMap::PlaceIcons() {
    if (!icons_) return;
    Vector2 area = icons_->GetComponent<RectTransform>()->Rect().Size();
    std::erase_if(items_, [](const Ref<MapItem>& r) { return !r; });
    for (auto& ref : items_) {
        MapItem* item = ref.Get();
        // Register returns early for an item already listed, so this call does not grow items_
        // while the loop walks it.
        item->EnsureIcon();
        GameObject* icon = item->IconItem();
        if (!icon) continue;
        Vector2 m = WorldToMap(item->GetTransform().Position());
        bool inside = m.x >= 0.f && m.x <= 1.f && m.y >= 0.f && m.y <= 1.f;
        if (!inside && item->_clampToEdge && !_fullScreen) {
            m = glm::clamp(m, Vector2{0.f}, Vector2{1.f});
            inside = true;
        }
        bool show = item->_visible && item->IsActiveAndEnabled() && inside;
        if (icon->ActiveSelf() != show) icon->SetActive(show);
        if (!show) continue;
        auto* rt = icon->GetComponent<RectTransform>();
        float size = item->_iconSize * item->_scale * (_fullScreen ? 1.25f : 1.f);
        // Positions count in canvas units from the area's top left: (0.75, 0.25) in a 248x248 area
        // is (186, 62). The middle pivot centres the icon on that point.
        rt->Place(Vector2{0.f}, m * area, Vector2{size});
        rt->_pivot = Vector2{0.5f};
    }
}

void MiniMap::LateUpdate() {
    FitCanvas();
    UpdatePicture();
    PlaceIcons();
}

// ---- MapItem ----

Image* MapItem::IconImage() const {
    return iconItem_ ? iconItem_->GetComponent<Image>() : nullptr;
}

void MapItem::Start() {
    EnsureIcon();
}

void MapItem::LateUpdate() {
    EnsureIcon();
}

// Without a map this changes nothing, so Start, LateUpdate and PlaceIcons can keep calling it
// until one is there. Refresh sets the basic look before OnIconItemCreated, so what a subclass
// changes in that hook is not overwritten here.
void MapItem::EnsureIcon() {
    if (iconItem_) return;
    MiniMap* map = MiniMap::Of(GetWorld());
    if (!map || !map->IconContainer()) return;
    map_.Reset(map);
    map->Register(this);
    GameObject* icon =
        MakeUi(GetWorld(), (GetGameObject().Name() + " Icon").c_str(), &map->IconContainer()->GetTransform());
    auto* img = icon->AddComponent<Image>();
    img->_raycastTarget = false;
    iconItem_.Reset(icon);
    Refresh();
    OnIconItemCreated(*icon);
}

void MapItem::Refresh() {
    Image* img = IconImage();
    if (!img) return;
    img->_sprite = _icon;
    img->_color = _color;
    if (GameObject* icon = IconItem()) {
        // PlaceIcons sets the size again each frame the icon shows, with the full-screen factor:
        // 22 at scale 1 becomes 27.5.
        if (auto* rt = icon->GetComponent<RectTransform>()) rt->_sizeDelta = Vector2{_iconSize * _scale};
        if (!(_visible && IsActiveAndEnabled())) icon->SetActive(false);
    }
}

void MapItem::SetVisible(bool visible) {
    _visible = visible;
    // Hiding takes effect at once; showing waits for PlaceIcons, which also knows whether the item
    // is in view.
    if (GameObject* icon = IconItem(); icon && !visible) icon->SetActive(false);
}

void MapItem::SetScale(float scale) {
    _scale = std::max(0.f, scale);
    Refresh();
}

void MapItem::SetColor(const Color& color) {
    _color = color;
    Refresh();
}

void MapItem::OnEnable() {
    // On the first enable map_ is still empty, and EnsureIcon does the registering later.
    if (MiniMap* map = map_.Get()) map->Register(this);
}

void MapItem::OnDisable() {
    // The item stays on the map's list while disabled; PlaceIcons keeps its icon off through
    // IsActiveAndEnabled.
    if (GameObject* icon = IconItem()) icon->SetActive(false);
}

void MapItem::OnDestroy() {
    if (MiniMap* map = map_.Get()) map->Unregister(this);
    if (GameObject* icon = IconItem()) GetWorld().Destroy(icon);
}

void RegisterMinimapTypes(World& world) {
    RegisterUiTypes(world);
    RegisterMapLabel(world);
    world.Types()
        .Register<MiniMap>("MiniMap")
        .Field("_target", &MiniMap::_target)
        .Field("_fullScreen", &MiniMap::_fullScreen)
        .Field("_smallSize", &MiniMap::_smallSize)
        .Field("_smallMargin", &MiniMap::_smallMargin)
        .Field("_fullScreenMargin", &MiniMap::_fullScreenMargin)
        .Field("_smallWorldSize", &MiniMap::_smallWorldSize)
        .Field("_levelCenter", &MiniMap::_levelCenter)
        .Field("_levelSize", &MiniMap::_levelSize)
        .Field("_cameraHeight", &MiniMap::_cameraHeight)
        .Field("_pictureSize", &MiniMap::_pictureSize)
        .Field("_maxFullScreenPictureSize", &MiniMap::_maxFullScreenPictureSize)
        .Field("_hiddenLayers", &MiniMap::_hiddenLayers)
        .Field("_pictureInterval", &MiniMap::_pictureInterval)
        .Field("_pictureMargin", &MiniMap::_pictureMargin)
        .Field("_sortOrder", &MiniMap::_sortOrder)
        .Method("ToggleSize", &MiniMap::ToggleSize)
        .Method("SetFullScreen", &MiniMap::SetFullScreen)
        .Method("RedrawPicture", &MiniMap::RedrawPicture);
    world.Types()
        .Register<MapItem>("MapItem")
        .Field("_icon", &MapItem::_icon)
        .Field("_iconSize", &MapItem::_iconSize)
        .Field("_color", &MapItem::_color)
        .Field("_scale", &MapItem::_scale)
        .Field("_visible", &MapItem::_visible)
        .Field("_clampToEdge", &MapItem::_clampToEdge)
        .Method("Show", &MapItem::Show)
        .Method("Hide", &MapItem::Hide)
        .Method("SetScale", &MapItem::SetScale)
        // A tint from a scene event: a colour, or its "#rrggbb(aa)" text (a player's skin event).
        .RawMethod("SetColor", [](MapItem& item, const EventArg& arg) {
            // Text that does not parse, or an argument of another type, leaves the tint as it was.
            Color color;
            if (const Color* c = std::get_if<Color>(&arg))
                item.SetColor(*c);
            else if (const std::string* text = std::get_if<std::string>(&arg); text && ParseHexColor(text->c_str(), color))
                item.SetColor(color);
        });
}

}  // namespace engine
