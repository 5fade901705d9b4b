/*
 * Gives each world one clipboard and one cursor, created in its registry on first use. The
 * clipboard checks at each call whether SDL's video part is running and otherwise relies on its
 * own text. The cursor's setters store their value and then call Apply, which pushes the whole
 * state to SDL, so settings made before a window is attached take effect once it is.
 */
#include "engine/ui/Desktop.h"

#include <SDL.h>

#include "engine/core/World.h"

namespace engine {

Clipboard& Clipboard::Of(World& world) {
    if (auto* c = world.Registry().Get<Clipboard>()) return *c;
    return world.Registry().Emplace<Clipboard>();
}

std::string Clipboard::GetText() const {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // SDL returns a buffer that the caller must release with SDL_free, so the text is copied
        // out first.
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        SDL_free(t);
        return out;
    }
    return text_;
}

void Clipboard::SetText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
    text_ = text;
}

Cursor& Cursor::Of(World& world) {
    if (auto* c = world.Registry().Get<Cursor>()) return *c;
    return world.Registry().Emplace<Cursor>();
}

void Cursor::SetVisible(bool visible) {
    visible_ = visible;
    Apply();
}

void Cursor::SetLockState(CursorLockMode mode) {
    lock_ = mode;
    Apply();
}

void Cursor::AttachWindow(void* sdlWindow) {
    window_ = sdlWindow;
    Apply();
}

void Cursor::Apply() const {
    if (!window_) return;
    auto* w = static_cast<SDL_Window*>(window_);
    SDL_ShowCursor(visible_ ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(w, lock_ != CursorLockMode::None ? SDL_TRUE : SDL_FALSE);
    SDL_SetRelativeMouseMode(lock_ == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
}

}  // namespace engine
