#include "engine/render/Window.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>

namespace engine {

WindowPlace PlaceWindow(int width, int height, int usableX, int usableY, int usableW, int usableH) {
    // The title bar and the frame the window manager adds around the drawn area.
    constexpr int kTitle = 40, kBorder = 8;
    WindowPlace place{0, 0, width, height};
    if (usableW > 0 && usableH > 0 && width > 0 && height > 0 && (width > usableW || height > usableH)) {
        const double scale = std::min(double(std::max(usableW - 2 * kBorder, 1)) / width,
                                      double(std::max(usableH - kTitle - kBorder, 1)) / height);
        place.width = std::max(1, int(width * scale));
        place.height = std::max(1, int(height * scale));
    }
    // The drawn area with its title bar above and frame below, centred.
    place.x = usableX + (usableW - place.width) / 2;
    place.y = usableY + (usableH - place.height - kTitle - kBorder) / 2 + kTitle;
    return place;
}

Window::~Window() {
    Close();
}

bool Window::Open(const WindowOptions& options, std::string& error) {
    if (window_) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return false;
    }
    sdlInitialised_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    // A screen smaller than the asked window gets one that fits inside it; a hidden window (a
    // benchmark's, a screenshot's) keeps its size.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = options.width, height = options.height;
    SDL_Rect usable{};
    if (!options.hidden && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const WindowPlace place = PlaceWindow(options.width, options.height, usable.x, usable.y, usable.w, usable.h);
        if (place.width != options.width || place.height != options.height) {
            x = place.x;
            y = place.y;
            width = place.width;
            height = place.height;
        }
    }
    SDL_Window* w = nullptr;
    SDL_GLContext ctx = nullptr;
    // With multisampling first; a display that cannot do it gets a plain window.
    for (int samples : {options.msaaSamples, 0}) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
        w = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
        if (w) ctx = SDL_GL_CreateContext(w);
        if (ctx) {
            samples_ = samples;
            break;
        }
        error = std::string(w ? "no OpenGL 3.3 core context: " : "SDL could not open a window: ") +
                SDL_GetError();
        if (w) SDL_DestroyWindow(w);
        w = nullptr;
        if (samples == 0) break;
    }
    if (!ctx) {
        Close();
        return false;
    }
    window_ = w;
    context_ = ctx;
    SDL_GL_MakeCurrent(w, ctx);
    glewExperimental = GL_TRUE;
    GLenum glewStatus = glewInit();
    // GLEW may fail on its GLX lookups under some drivers yet have every GL entry point we use.
    if (glewStatus != GLEW_OK && !glCreateShader) {
        error = std::string("GLEW could not load OpenGL: ") +
                reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
        Close();
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    SetVSync(options.vsync);
    RefreshSize();
    return true;
}

void Window::Close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    context_ = nullptr;
    window_ = nullptr;
    if (sdlInitialised_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last user of SDL shuts it down whole, so its helpers (D-Bus) do not outlive it.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
    sdlInitialised_ = false;
}

void Window::RefreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    if (w != drawableWidth_ || h != drawableHeight_) {
        drawableWidth_ = w;
        drawableHeight_ = h;
        onResized.Invoke(w, h);
    }
}

bool Window::PumpEvents() {
    if (!window_) return !closeRequested_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closeRequested_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        onEvent.Invoke(e);
    }
    RefreshSize();
    return !closeRequested_;
}

void Window::SwapBuffers() {
    if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void Window::SetFullScreen(bool fullScreen) {
    if (!window_) return;
    auto* window = static_cast<SDL_Window*>(window_);
    if (fullScreen == fullScreen_) return;
    if (fullScreen) {
        SDL_GetWindowPosition(window, &windowedX_, &windowedY_);
        SDL_GetWindowSize(window, &windowedW_, &windowedH_);
        // A borderless window over the whole screen rather than the window manager's full-screen
        // state: without a window manager (a bare X server, a kiosk) that state is only
        // pretended, the window keeps its size and the picture drawn for the screen is cut off.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
            SDL_RaiseWindow(window);
        }
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        if (windowedW_ > 0) {
            SDL_SetWindowSize(window, windowedW_, windowedH_);
            SDL_SetWindowPosition(window, windowedX_, windowedY_);
        }
    }
    fullScreen_ = fullScreen;
    RefreshSize();
}

void Window::SetVSync(bool on) {
    if (window_) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(static_cast<SDL_Window*>(window_), title.c_str());
}

}  // namespace engine
