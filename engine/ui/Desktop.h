// The system clipboard and the mouse cursor of a world. With a window they are SDL's (the real
// clipboard, a hidden or window-confined cursor); headless they are plain state that tests read,
// and the clipboard keeps its text for the world.
#pragma once

#include <string>

namespace engine {

class World;

class Clipboard {
public:
    static Clipboard& Of(World& world);
    std::string GetText() const;
    void SetText(const std::string& text);

private:
    std::string text_;  // used while SDL's video part is not running
};

enum class CursorLockMode { None = 0, Locked = 1, Confined = 2 };

class Cursor {
public:
    static Cursor& Of(World& world);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    CursorLockMode LockState() const { return lock_; }
    void SetLockState(CursorLockMode mode);
    // The end-of-game panel's form: shown and free, or hidden and confined to the window.
    void Show(bool show) {
        SetVisible(show);
        SetLockState(show ? CursorLockMode::None : CursorLockMode::Confined);
    }
    // The SDL window the cursor belongs to (the UI system sets it); null when headless.
    void AttachWindow(void* sdlWindow);

private:
    void Apply() const;
    bool visible_ = true;
    CursorLockMode lock_ = CursorLockMode::None;
    void* window_ = nullptr;
};

}  // namespace engine
