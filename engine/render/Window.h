// The game window: an SDL2 window with an OpenGL 3.3 core context. It pumps SDL's events once a
// frame and raises onEvent for every one, which is where input and the UI toolkit listen. This
// header does not pull in SDL: the event is handed on as SDL's own union, declared ahead.
#pragma once

#include <string>

#include "engine/core/Callback.h"

union SDL_Event;

namespace engine {

// Where a window of the asked size opens on a screen whose usable area (the screen without its
// task bars) starts at `usableX`, `usableY` and is `usableW` x `usableH`: at the asked size when
// that fits the area, else scaled down, keeping its shape, to fit inside it with room for the
// window's title bar and frame; centred in the area.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowPlace PlaceWindow(int width, int height, int usableX, int usableY, int usableW, int usableH);

struct WindowOptions {
    std::string title = "Crewfall";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;  // benchmarks and screenshot tests need no visible window
    int msaaSamples = 4;  // smooth edges; 0 turns it off (a display without it falls back to 0)
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and its GL context; false with a reason (no display, no GL 3.3).
    bool Open(const WindowOptions& options, std::string& error);
    bool IsOpen() const { return window_ != nullptr; }
    void Close();

    // Polls every pending event, raising onEvent for each. Returns false once the user asked
    // the window to close.
    bool PumpEvents();
    bool CloseRequested() const { return closeRequested_; }
    void SwapBuffers();

    // Size of the drawable surface in pixels (larger than the window on high-density screens).
    int DrawableWidth() const { return drawableWidth_; }
    int DrawableHeight() const { return drawableHeight_; }
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return fullScreen_; }
    void SetVSync(bool on);
    void SetTitle(const std::string& title);
    // Samples per pixel of the window's picture (0: no multisampling).
    int Samples() const { return samples_; }

    // SDL_Window* and SDL_GLContext, for the UI toolkit's backends.
    void* NativeWindow() const { return window_; }
    void* GLContext() const { return context_; }

    Callback<const SDL_Event&> onEvent;
    Callback<int, int> onResized;  // drawable width, height

private:
    void RefreshSize();
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool closeRequested_ = false;
    bool fullScreen_ = false;
    bool sdlInitialised_ = false;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    int samples_ = 0;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;  // to come back to
};

}  // namespace engine
