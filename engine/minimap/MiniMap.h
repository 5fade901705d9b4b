// The minimap kit: a top-down map of the level (a camera looking straight down into a picture)
// shown small in the top-right corner and following its target, or full screen over the whole
// level, and map items: scene components that follow their object and show an icon item (a UI
// image the kit makes under the map) that can be shown, hidden, scaled and tinted. The game
// subclasses MapItem for clickable icons. The picture is redrawn only a few times a second (a
// slightly larger area than shown, so it slides smoothly under the icons in between); the icons
// move every frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera;
class Canvas;
class Image;
class MapItem;
class RectTransform;
class Transform;
class World;

class MiniMap : public Component {
public:
    Ref<Transform> _target;
    bool _fullScreen = false;
    Vector2 _smallSize{260.f, 260.f};  // canvas units
    Vector2 _smallMargin{20.f, 20.f};  // from the top-right corner
    float _fullScreenMargin = 40.f;
    float _smallWorldSize = 32.f;    // metres across the small map
    Vector2 _levelCenter{0.f, 0.f};  // x, z of the level's middle
    Vector2 _levelSize{80.f, 80.f};  // x, z extent shown full screen
    float _cameraHeight = 80.f;
    int _pictureSize = 512;  // pixels of the small map's top-down picture
    // The full-screen picture is drawn at the frame's size on the screen, up to this many pixels
    // a side, so the whole level stays sharp on a large screen.
    int _maxFullScreenPictureSize = 2048;
    // Layers the picture leaves out: the characters are icons on the map, shown or hidden by the
    // game's rules, and a body drawn into the picture would show them to anyone.
    std::vector<std::string> _hiddenLayers{"Characters", "Invisible", "Ghost"};
    // Seconds between redraws of the picture (0: every frame). Moving things are icons and move
    // every frame; a door or a light drawn in the picture may lag this long.
    float _pictureInterval = 0.1f;
    // Metres drawn beyond the small map's view on each side, so the picture can follow the
    // target between redraws; a target that moves further makes it redraw at once.
    float _pictureMargin = 4.f;
    int _sortOrder = 20;
    Color _frameColor{0.05f, 0.07f, 0.14f, 0.85f};

    // The map of the world (the last one enabled), or null.
    static MiniMap* Of(World& world);

    bool IsFullScreen() const { return _fullScreen; }
    void SetFullScreen(bool fullScreen);
    // Switches between the small and the full-screen size.
    void ToggleSize() { SetFullScreen(!_fullScreen); }
    Callback<bool> onSizeChanged;

    void SetTarget(Transform* target);
    Transform* Target() const;

    // Where a world point falls on the map as it is shown now: (0,0) top left, (1,1) bottom
    // right; outside [0,1] when off the map. North (+Z) is up.
    Vector2 WorldToMap(const Vector3& world) const;
    // The world rectangle shown now: centre (x, z) and size (x, z).
    Vector2 ViewCenter() const;
    Vector2 ViewSize() const;

    GameObject* Frame() const { return frame_.Get(); }
    GameObject* IconContainer() const { return icons_.Get(); }
    Image* Picture() const { return picture_.Get(); }
    // The camera that draws the picture. It stays disabled and is drawn on request, so the
    // renderer does not draw it every frame.
    Camera* MapCamera() const { return camera_.Get(); }
    // Draws the picture again on the next frame (after a change the map must show at once).
    void RedrawPicture() { pictureDirty_ = true; }

    void Register(MapItem* item);
    void Unregister(MapItem* item);
    const std::vector<Ref<MapItem>>& Items() const { return items_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BuildObjects();
    void ApplySize();
    void PlaceIcons();
    void UpdatePicture();
    void DrawPicture(const Vector2& center, float side);
    void FitCanvas();
    // The picture's side in pixels for the size shown now.
    int PicturePixels() const;

    Ref<GameObject> canvasObject_;
    Ref<Canvas> canvas_;
    Ref<GameObject> frame_;
    Ref<GameObject> icons_;
    Ref<Image> picture_;
    Ref<Camera> camera_;
    RenderTexturePtr pictureTexture_;
    // The world square the picture holds now: centre (x, z) and side in metres.
    Vector2 pictureCenter_{0.f};
    float pictureSide_ = 0.f;
    double pictureTime_ = 0.0;  // unscaled time of the last redraw
    bool pictureDirty_ = true;
    std::vector<Ref<MapItem>> items_;
};

class MapItem : public Component {
public:
    std::string _icon = "Circle";  // a built-in picture of the UI toolkit
    float _iconSize = 22.f;        // canvas units before the scale
    Color _color{1.f};
    float _scale = 1.f;
    bool _visible = true;
    bool _clampToEdge = false;  // keep the icon on the small map's border when off it

    // The icon on the map, made by the kit on the item's first frame (null before).
    GameObject* IconItem() const { return iconItem_.Get(); }
    Image* IconImage() const;
    MiniMap* Map() const { return map_.Get(); }

    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetVisible(bool visible);
    bool IsShown() const { return _visible; }
    void SetScale(float scale);
    float Scale() const { return _scale; }
    void SetColor(const Color& color);
    Color GetColor() const { return _color; }

    void Start() override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Called once the icon item exists (game items add triggers and decorations here).
    virtual void OnIconItemCreated(GameObject& iconItem) {}

private:
    friend class MiniMap;
    void EnsureIcon();
    void Refresh();
    Ref<GameObject> iconItem_;
    Ref<MiniMap> map_;
};

// Registers MiniMap and MapItem with their scene fields (and the UI types they build on).
void RegisterMinimapTypes(World& world);

}  // namespace engine
