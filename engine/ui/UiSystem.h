// The UI system of a world: after the frame's late updates it lays out every canvas, lets Dear
// ImGui hit-test the controls against the pointer (so clicks, drags and typing reach the widgets)
// and builds the picture; with a window it then draws that picture over the scene through
// ImGui's OpenGL 3 backend. Each world has its own ImGui context, made current around every use,
// so several worlds in one process never share UI state. With the renderer's null backend
// (headless) the same frame is laid out and hit-tested, so clicks and navigation work as in a
// window, but no picture is built: nobody would draw it. Without any renderer the picture is
// built (tests read it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"

struct ImGuiContext;
struct ImFont;

namespace engine {

class Text;
class Window;
namespace uidraw {
class ComponentRoles;
}

struct UiOptions {
    int width = 1280;  // screen size when there is no window
    int height = 720;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    bool drawTouchControls = true;
};

class UiSystem final : public WorldSystem {
public:
    UiSystem(World& world, const UiOptions& options);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    void LateFrame(World& world) override;

    // Draws the last built frame with OpenGL (the renderer's overlay turn calls it).
    void DrawOverlay();
    // Takes the window: ImGui's OpenGL 3 backend starts and the cursor follows the window.
    bool AttachWindow(Window& window);
    bool IsHeadless() const { return window_ == nullptr; }
    // True while the frames build a picture: with a window, or with no renderer at all.
    bool Paints() const { return paint_; }

    ImGuiContext* Context() const { return context_; }
    World& GetWorld() const { return world_; }
    // The player's text size: every text, caption and field is drawn this many times its own
    // size (1 by default; clamped to 0.5 … 3). Layouts keep their boxes; long texts wrap.
    float TextScale() const { return textScale_; }
    void SetTextScale(float scale);
    // What a text takes in its box (`size` canvas units, on a canvas of `scale` pixels per unit)
    // as the frame draws it: its widest line and its height, in canvas units. A text that would
    // spill out at the player's text size is drawn smaller, down to its own size; one that spills
    // even then is drawn at the player's size and takes more than its box.
    Vector2 TextExtent(const Text& text, Vector2 size, float scale) const;
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);
    // The font baked closest to (and not below, when possible) a pixel size.
    ImFont* FontFor(float pixelSize, bool bold) const;
    bool FontLoaded() const { return fontLoaded_; }

    // Raised when a button, toggle or dropdown takes a click (pointer, pad, keys or code), before
    // the control acts on it: the game's click sound listens.
    Callback<> OnControlClicked;

    // What the last frame did, for tests and the debug window.
    std::int64_t FramesBuilt() const { return framesBuilt_; }
    int WidgetsDrawn() const { return widgetsDrawn_; }
    bool PointerOverUi() const { return pointerOverUi_; }

    // The canvas walk's table of component types.
    uidraw::ComponentRoles& Roles() { return *roles_; }

    // What ImGui's clipboard hooks reach: the world, and the text handed to ImGui last.
    struct ClipboardLink {
        World* world;
        std::string scratch;
    };

private:
    void LoadFonts();
    void FeedInput();
    void RebuildLayouts();
    void DrawCanvases();

    World& world_;
    UiOptions options_;
    ImGuiContext* context_ = nullptr;
    Window* window_ = nullptr;
    void* glContext_ = nullptr;  // the window's SDL_GLContext, to know it is still the live one
    bool glReady_ = false;
    bool fontLoaded_ = false;
    static constexpr int kFontSizes = 4;
    ImFont* fonts_[kFontSizes] = {};
    ImFont* boldFonts_[kFontSizes] = {};
    float fontPixels_[kFontSizes] = {18.f, 28.f, 40.f, 60.f};
    float textScale_ = 1.f;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    std::int64_t framesBuilt_ = 0;
    int widgetsDrawn_ = 0;
    bool pointerOverUi_ = false;
    bool paint_ = true;
    bool releasePending_ = false;  // a tap that went down and up between two frames
    bool pressDeferred_ = false;   // a press at a fresh spot, fed on the next frame
    Vector2 lastPointer_{-1.f, -1.f};
    bool textInputOn_ = false;
    bool attachTried_ = false;
    ClipboardLink clipboardLink_{&world_, {}};
    std::unique_ptr<uidraw::ComponentRoles> roles_;
};

// Makes the world's UI system (once) and registers the UI component types. When the world has a
// renderer with an open window, the first UI frame hooks it: ImGui draws in the renderer's
// overlay turn and the cursor follows the window. Install input before the UI.
UiSystem& InstallUi(World& world, const UiOptions& options = {});
// Registers Canvas, CanvasGroup, RectTransform, Text, Image, Button, Toggle, ToggleGroup, Slider,
// Dropdown, InputField, EventTrigger, the layout components and the menu widgets (MenuWidgets.h)
// with their scene fields.
void RegisterUiTypes(World& world);

}  // namespace engine
