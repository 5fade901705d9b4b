#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <filesystem>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiNavigation.h"

namespace engine {

namespace {

// Makes a world's ImGui context current for a scope and puts back whatever was current before.
class ContextScope {
public:
    // Restoring in the destructor covers early returns too, and lets scopes of different worlds
    // nest.
    explicit ContextScope(ImGuiContext* c) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(c);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }

private:
    ImGuiContext* previous_;
};

const char* GetClipboardFn(void* user) {
    // ImGui keeps the pointer until its next call, so the text lives in the link.
    auto* link = static_cast<UiSystem::ClipboardLink*>(user);
    link->scratch = Clipboard::Of(*link->world).GetText();
    return link->scratch.c_str();
}

void SetClipboardFn(void* user, const char* text) {
    auto* link = static_cast<UiSystem::ClipboardLink*>(user);
    // ImGui's text pointer may be null; that is stored as empty text.
    Clipboard::Of(*link->world).SetText(text ? text : "");
}

void ApplyGameStyle() {
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 14.f;
    s.FrameRounding = 12.f;
    s.PopupRounding = 12.f;
    s.GrabRounding = 12.f;
    s.ScrollbarRounding = 12.f;
    s.WindowPadding = ImVec2(14.f, 14.f);
    s.FramePadding = ImVec2(12.f, 8.f);
    s.ItemSpacing = ImVec2(10.f, 10.f);
    s.TouchExtraPadding = ImVec2(4.f, 4.f);  // fingers are wider than mouse pointers
    s.ScrollbarSize = 22.f;
    s.WindowBorderSize = 0.f;
    s.PopupBorderSize = 0.f;
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = ImVec4(0.96f, 0.96f, 0.98f, 1.f);
    c[ImGuiCol_TextDisabled] = ImVec4(0.59f, 0.63f, 0.73f, 1.f);
    c[ImGuiCol_WindowBg] = ImVec4(0.09f, 0.11f, 0.19f, 0.94f);
    c[ImGuiCol_PopupBg] = ImVec4(0.09f, 0.11f, 0.19f, 1.f);  // an open list hides the rows under it
    c[ImGuiCol_FrameBg] = ImVec4(0.f, 0.f, 0.f, 0.f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.f, 0.f, 0.f, 0.f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.f, 0.f, 0.f, 0.f);
    c[ImGuiCol_TextSelectedBg] = ImVec4(1.f, 0.69f, 0.18f, 0.45f);
    c[ImGuiCol_Header] = ImVec4(1.f, 0.69f, 0.18f, 0.35f);
    c[ImGuiCol_HeaderHovered] = ImVec4(1.f, 0.69f, 0.18f, 0.55f);
    c[ImGuiCol_HeaderActive] = ImVec4(1.f, 0.69f, 0.18f, 0.75f);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0.f, 0.f, 0.f, 0.2f);
    c[ImGuiCol_ScrollbarGrab] = ImVec4(1.f, 0.69f, 0.18f, 0.6f);
}

// Row i belongs to entry i of kImGuiKeyIds, for example Return to ImGuiKey_Enter. Both lists must
// keep the same order and length, because the constructor walks them with one index.
constexpr KeyCode kImGuiKeys[][2] = {
    {KeyCode::Tab, KeyCode::None},        {KeyCode::LeftArrow, KeyCode::None},
    {KeyCode::RightArrow, KeyCode::None}, {KeyCode::UpArrow, KeyCode::None},
    {KeyCode::DownArrow, KeyCode::None},  {KeyCode::PageUp, KeyCode::None},
    {KeyCode::PageDown, KeyCode::None},   {KeyCode::Home, KeyCode::None},
    {KeyCode::End, KeyCode::None},        {KeyCode::Insert, KeyCode::None},
    {KeyCode::Delete, KeyCode::None},     {KeyCode::Backspace, KeyCode::None},
    {KeyCode::Space, KeyCode::None},      {KeyCode::Return, KeyCode::None},
    {KeyCode::Escape, KeyCode::None},     {KeyCode::A, KeyCode::None},
    {KeyCode::C, KeyCode::None},          {KeyCode::V, KeyCode::None},
    {KeyCode::X, KeyCode::None},          {KeyCode::Y, KeyCode::None},
    {KeyCode::Z, KeyCode::None},
};
constexpr ImGuiKey kImGuiKeyIds[] = {
    ImGuiKey_Tab,    ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow,
    ImGuiKey_PageUp, ImGuiKey_PageDown,  ImGuiKey_Home,       ImGuiKey_End,     ImGuiKey_Insert,
    ImGuiKey_Delete, ImGuiKey_Backspace, ImGuiKey_Space,      ImGuiKey_Enter,   ImGuiKey_Escape,
    ImGuiKey_A,      ImGuiKey_C,         ImGuiKey_V,          ImGuiKey_X,       ImGuiKey_Y,
    ImGuiKey_Z};

}  // namespace

UiSystem::UiSystem(World& world, const UiOptions& options)
    : world_(world),
      options_(options),
      screenWidth_(options.width),
      screenHeight_(options.height),
      roles_(std::make_unique<uidraw::ComponentRoles>()) {
    // ImGui may leave a newly created context current when there was none before, so the earlier
    // state, even null, is kept and put back at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the UI is rebuilt from scenes; nothing to remember between runs
    io.LogFilename = nullptr;
    // ImGui keeps this address for as long as the context lives, so the link has to be a member
    // and not a local.
    io.ClipboardUserData = &clipboardLink_;
    io.GetClipboardTextFn = GetClipboardFn;
    io.SetClipboardTextFn = SetClipboardFn;
    io.ConfigInputTextCursorBlink = true;
    // The map makes ImGui look up its keys by the engine's KeyCode values, which is how FeedInput
    // indexes KeysDown.
    for (size_t i = 0; i < std::size(kImGuiKeyIds); ++i)
        io.KeyMap[kImGuiKeyIds[i]] = static_cast<int>(kImGuiKeys[i][0]);
    ApplyGameStyle();
    LoadFonts();
    ImGui::SetCurrentContext(previous);
}

UiSystem::~UiSystem() {
    // Leaves the world's list first, so the world no longer holds a system that is being taken
    // apart.
    world_.RemoveSystem(this);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The renderer may have closed the window first when a world tears down; SDL then no longer
    // has our GL context current and the backend's GL objects went with it.
    if (glReady_ && SDL_WasInit(SDL_INIT_VIDEO) && glContext_ && SDL_GL_GetCurrentContext() == glContext_) {
        ImGui::SetCurrentContext(context_);
        // The backend keeps its data in the current context, so it has to shut down before that
        // context is destroyed.
        ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(context_);
    // If this context was the current one, it no longer exists and must not be made current again.
    if (previous != context_) ImGui::SetCurrentContext(previous);
}

void UiSystem::LoadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    std::error_code ec;
    // With an error code, exists reports a failed lookup as false instead of throwing.
    bool haveRegular = std::filesystem::exists(options_.fontPath, ec);
    bool haveBold = std::filesystem::exists(options_.boldFontPath, ec);
    if (!haveRegular) {
        world_.Logger().Warningf("UI font {} is missing; using ImGui's built-in font", options_.fontPath);
        ImFont* f = io.Fonts->AddFontDefault();
        // Every size and weight shares the one built-in font, so FontFor still returns a usable
        // pointer. fontLoaded_ stays false on this path.
        for (int i = 0; i < kFontSizes; ++i)
            fonts_[i] = boldFonts_[i] = f;
        fontPixels_[0] = fontPixels_[1] = fontPixels_[2] = fontPixels_[3] = 13.f;
        io.Fonts->Build();
        return;
    }
    ImFontConfig cfg;
    cfg.OversampleH = cfg.OversampleV = 1;
    // Each size is baked on its own, so text needs little scaling. Without a bold file, the
    // regular font of the same size stands in.
    for (int i = 0; i < kFontSizes; ++i) {
        fonts_[i] = io.Fonts->AddFontFromFileTTF(options_.fontPath.c_str(), fontPixels_[i], &cfg);
        boldFonts_[i] =
            haveBold ? io.Fonts->AddFontFromFileTTF(options_.boldFontPath.c_str(), fontPixels_[i], &cfg)
                     : fonts_[i];
    }
    fontLoaded_ = io.Fonts->Build() && fonts_[0];
    if (!fontLoaded_) world_.Logger().Warning("UI fonts could not be built; texts use ImGui's built-in font");
    io.FontDefault = fonts_[1];
}

ImFont* UiSystem::FontFor(float pixelSize, bool bold) const {
    ImFont* const* set = bold ? boldFonts_ : fonts_;
    // Relies on fontPixels_ growing with the index. The 5% tolerance avoids a jump for tiny
    // differences: with 18, 28, 40 and 60 baked, a wish for 18.5 takes 18, 20 takes 28, and 100
    // falls through to 60.
    for (int i = 0; i < kFontSizes; ++i)
        if (fontPixels_[i] >= pixelSize * 0.95f) return set[i];
    return set[kFontSizes - 1];
}

void UiSystem::SetTextScale(float scale) { textScale_ = std::clamp(scale, 0.5f, 3.f); }

Vector2 UiSystem::TextExtent(const Text& text, Vector2 size, float scale) const {
    return uidraw::TextExtent(*this, text, size.x, size.y, scale);
}

void UiSystem::SetScreenSize(int width, int height) {
    // At least one pixel each way, so the UI is never laid out on an empty or negative screen.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

bool UiSystem::AttachWindow(Window& window) {
    if (!window.IsOpen()) return false;
    ContextScope scope(context_);
    // Set before the backend starts, so a failed start still leaves the UI following the window's
    // size and cursor, while DrawOverlay does nothing.
    window_ = &window;
    // Kept so the destructor can tell whether this GL context is still the current one.
    glContext_ = window.GLContext();
    glReady_ = ImGui_ImplOpenGL3_Init("#version 330");
    if (!glReady_)
        world_.Logger().Warning("The UI could not start its OpenGL drawing; the UI stays invisible");
    Cursor::Of(world_).AttachWindow(window.NativeWindow());
    return glReady_;
}

// Has to run before ImGui::NewFrame, which reads these values to work out hovering, clicks and key
// presses.
void UiSystem::FeedInput() {
    ImGuiIO& io = ImGui::GetIO();
    Input& input = Input::Of(world_);
    input.screenWidth = screenWidth_;
    input.screenHeight = screenHeight_;
    io.DisplaySize = ImVec2(float(screenWidth_), float(screenHeight_));
    // ImGui requires a positive time step, hence the floor. Unscaled time keeps the cursor blink
    // and key repeat going when the game's time is slowed or stopped.
    io.DeltaTime = std::max(1e-4f, world_.Time().UnscaledDeltaTime());
    Vector2 p = input.PointerPosition();
    io.MousePos = ImVec2(p.x, p.y);
    // A tap that pressed and released between two frames is held for one frame, so ImGui sees it.
    // A press that lands at a fresh spot (a finger tapping elsewhere, a mouse that jumped) is fed
    // a frame late: ImGui gives a press only to the control it saw hovered, and until it has seen
    // the pointer over the new control the one under the old spot would keep it.
    bool held = input.GetPointer(0);
    const bool moved = p.x != lastPointer_.x || p.y != lastPointer_.y;
    lastPointer_ = p;
    // A quick tap at a new spot takes three frames: up with the pointer already there, then down,
    // then up. If the finger is still held in the second frame, no release is queued and the last
    // branch follows the real state.
    if (pressDeferred_) {
        io.MouseDown[0] = true;
        pressDeferred_ = false;
        releasePending_ = !held;
    } else if (releasePending_) {
        io.MouseDown[0] = false;
        releasePending_ = false;
    } else if (input.GetPointerDown(0) && moved) {
        io.MouseDown[0] = false;
        pressDeferred_ = true;
    } else if (input.GetPointerDown(0) && !held) {
        // The pointer has not moved, so the control is already hovered and the press can go in at
        // once; the release follows on the next frame.
        io.MouseDown[0] = true;
        releasePending_ = true;
    } else {
        io.MouseDown[0] = held;
    }
    io.MouseDown[1] = input.GetPointer(1);
    io.MouseDown[2] = input.GetPointer(2);
    io.MouseWheel = input.ScrollDelta();
    for (int k = 1; k < kKeyCount; ++k)
        io.KeysDown[k] = input.GetKey(static_cast<KeyCode>(k));
    io.KeyCtrl = input.GetKey(KeyCode::LeftControl) || input.GetKey(KeyCode::RightControl);
    io.KeyShift = input.GetKey(KeyCode::LeftShift) || input.GetKey(KeyCode::RightShift);
    io.KeyAlt = input.GetKey(KeyCode::LeftAlt) || input.GetKey(KeyCode::RightAlt);
    if (!input.TypedText().empty()) io.AddInputCharactersUTF8(input.TypedText().c_str());
}

void UiSystem::RebuildLayouts() {
    // A group that grows to its content marks the group around it, which may have had its turn
    // already: a few passes settle nested groups in the same frame.
    for (int pass = 0; pass < 4; ++pass) {
        // Iterating over a copy keeps the loop valid when the list changes, and the check on g
        // skips entries that are gone by their turn.
        auto layouts = UiElements::Of(world_).layouts;  // a rebuild may enable or disable others
        bool rebuilt = false;
        for (auto& g : layouts)
            if (g && (g->IsDirty() || g->ChildrenChanged())) {
                g->Rebuild();
                rebuilt = true;
            }
        if (!rebuilt) break;
    }
}

void UiSystem::LateFrame(World& world) {
    // A renderer installed after the UI still gets its overlay.
    if (!window_ && !attachTried_) {
        // Set before the attempt, so it happens only once, on the first frame without a window. A
        // window attached by hand skips this block, and with it the overlay hook, so that caller
        // has to arrange the DrawOverlay calls.
        attachTried_ = true;
        if (auto* rs = world.Registry().Get<RenderSystem>();
            rs && !rs->IsHeadless() && AttachWindow(rs->GetWindow()))
            rs->onDrawOverlay.Add([this] { DrawOverlay(); });
    }
    ContextScope scope(context_);
    RenderSystem* renderer = world.Registry().Get<RenderSystem>();
    paint_ = window_ != nullptr || !renderer || !renderer->IsHeadless();
    // The size must be known before FeedInput copies it to ImGui. Without a window or renderer,
    // the last size set, at first the one from the options, stays in force.
    if (window_ && window_->IsOpen())
        SetScreenSize(window_->DrawableWidth(), window_->DrawableHeight());
    else if (renderer)
        SetScreenSize(renderer->ScreenWidth(), renderer->ScreenHeight());
    FeedInput();
    if (glReady_) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // Runs before the canvases, so they are drawn and hit-tested with this frame's boxes.
    RebuildLayouts();
    DrawCanvases();
    UiNavigation& nav = UiNavigation::Of(world);
    // Comes after the canvases, whose controls it chooses from, so a value changed by the pad
    // shows in the next picture. It must come before ImGui::Render, because the focus frame below
    // is still added to this one.
    nav.EndFrame(world, Input::Of(world), Cursor::Of(world).Visible(), world.Time().UnscaledDeltaTime());
    if (paint_ && nav.ShowFocus()) {
        const UiRect& r = nav.FocusRect();
        // The frame sits 4 pixels outside the control. A move has already updated the rectangle,
        // so it appears at the new control in the same frame.
        ImGui::GetForegroundDrawList()->AddRect(ImVec2(r.min.x - 4.f, r.min.y - 4.f), ImVec2(r.max.x + 4.f, r.max.y + 4.f),
                                                uidraw::kAccent, 14.f, 0, 4.f);
    }
    // Only closes the frame and prepares the draw data; nothing reaches OpenGL until DrawOverlay.
    ImGui::Render();
    ++framesBuilt_;
    // Published at the end of the UI frame, so code that runs earlier in a frame sees the previous
    // frame's answer.
    Input::Of(world).pointerOverUi = pointerOverUi_;
    Input::Of(world).keyboardCaptured = ImGui::GetIO().WantTextInput;

    // Phones show their keyboard only while a text field wants it.
    if (window_) {
        bool want = ImGui::GetIO().WantTextInput;
        // SDL is called only when the wish changes, not on every frame.
        if (want != textInputOn_) {
            if (want)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
            textInputOn_ = want;
        }
    }
}

void UiSystem::DrawOverlay() {
    if (!glReady_) return;
    ContextScope scope(context_);
    // There is no draw data before the first finished frame, so an early overlay turn draws
    // nothing.
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
}

// A second call returns the existing system and ignores its options.
UiSystem& InstallUi(World& world, const UiOptions& options) {
    if (UiSystem* existing = world.Registry().Get<UiSystem>()) return *existing;
    RegisterUiTypes(world);
    // The registry owns the system and the world's list gets only its address, which is why the
    // destructor removes it from there.
    auto& ui = world.Registry().Adopt(std::make_unique<UiSystem>(world, options));
    world.AddSystem(&ui);
    return ui;  // the window, if any, is attached on the first UI frame
}

}  // namespace engine
