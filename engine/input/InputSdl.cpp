// The SDL side of Input: window events become queued key, pointer, finger, text and controller
// events. Mouse positions are scaled from window points to drawable pixels.
#include <SDL.h>

#include "engine/input/Input.h"

namespace engine {

namespace {

// Maps an SDL key to the engine's code, or None for keys the engine doesn't track. The three
// ranges are mapped by offset, so KeyCode must keep its letters, digits and function keys
// consecutive and in SDL's order: SDLK_c is SDLK_a + 2 and becomes KeyCode::A + 2.
KeyCode FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_TAB:
            return KeyCode::Tab;
        // Both Enter keys share one code, so game code can't tell the keypad's from the main one.
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_INSERT:
            return KeyCode::Insert;
        default:
            return KeyCode::None;
    }
}

// Reports through ok whether the button has a counterpart. When ok is false the result is Count,
// which is one past the last valid index and must not be used as a button.
GamepadButton FromSdl(SDL_GameControllerButton b, bool& ok) {
    ok = true;
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return GamepadButton::South;
        case SDL_CONTROLLER_BUTTON_B:
            return GamepadButton::East;
        case SDL_CONTROLLER_BUTTON_X:
            return GamepadButton::West;
        case SDL_CONTROLLER_BUTTON_Y:
            return GamepadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK:
            return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return GamepadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return GamepadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return GamepadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return GamepadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return GamepadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return GamepadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return GamepadButton::DPadRight;
        default:
            ok = false;
            return GamepadButton::Count;
    }
}

// Window points to drawable pixels (they differ on high-density screens).
Vector2 PixelScale(Uint32 windowId) {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    // A scale of 1 leaves coordinates unchanged when the event names no existing window.
    if (!w) return Vector2{1.f};
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Guards the division below against a zero size and keeps a zero drawable from collapsing
    // every position to 0.
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return Vector2{1.f};
    // An 800x600 window with a 1600x1200 drawable gives (2, 2), so a mouse at (100, 50) lands on
    // pixel (200, 100).
    return Vector2{float(dw) / float(ww), float(dh) / float(wh)};
}

}  // namespace

// Controllers are closed before the subsystem they belong to is shut down. The subsystem is quit
// only if this input started it, because SDL counts starts and quits and another user may still
// need it.
Input::~Input() {
    for (void* c : controllers_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    if (sdlControllers_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        // Whoever stops using SDL last shuts it down whole, so its helpers do not outlive it.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
}

bool Input::StartControllers(std::string& error) {
    // Repeated calls succeed without starting SDL's part again, which keeps one start matched by
    // the destructor's one quit.
    if (sdlControllers_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    sdlControllers_ = true;
    return true;
}

// Runs between frames and changes no visible key, pointer or touch state itself: it ends in Inject
// calls whose effect waits for the next BeginFrame. The controller list is the exception and is
// updated at once. Event types not listed are ignored.
void Input::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped; otherwise a key still physically down could be pressed again
            // after ReleaseAll had let it go.
            if (e.key.repeat) return;
            KeyCode k = FromSdl(e.key.keysym.sym);
            if (k != KeyCode::None) InjectKey(k, e.type == SDL_KEYDOWN);
            return;
        }
        case SDL_TEXTINPUT:
            InjectText(e.text.text);
            return;
        // SDL also makes mouse events out of touches and marks them with SDL_TOUCH_MOUSEID, which
        // is how fromTouch is known.
        case SDL_MOUSEMOTION: {
            Vector2 s = PixelScale(e.motion.windowID);
            InjectPointerPosition(Vector2{float(e.motion.x) * s.x, float(e.motion.y) * s.y},
                                  e.motion.which == SDL_TOUCH_MOUSEID);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            // Extra mouse buttons have no slot and are dropped before they can move the pointer.
            if (b < 0) return;
            bool fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
            Vector2 s = PixelScale(e.button.windowID);
            // The position is queued ahead of the button, so the pointer is at the click even when
            // no motion event preceded it.
            InjectPointerPosition(Vector2{float(e.button.x) * s.x, float(e.button.y) * s.y}, fromTouch);
            InjectPointerButton(b, e.type == SDL_MOUSEBUTTONDOWN, fromTouch);
            return;
        }
        case SDL_MOUSEWHEEL:
            InjectScroll(float(e.wheel.y));
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // screen size rather than by PixelScale: (0.5, 0.25) on 1280x720 becomes (640, 180).
            Vector2 p{e.tfinger.x * float(screenWidth), e.tfinger.y * float(screenHeight)};
            InjectTouch(static_cast<std::int64_t>(e.tfinger.fingerId), phase, p);
            return;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // In an added event, which is a device index, the form SDL_GameControllerOpen expects.
            // If opening fails, nothing is stored and no connection is reported.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                controllers_.push_back(c);
                InjectGamepadConnected(true);
            }
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            for (size_t i = 0; i < controllers_.size(); ++i) {
                auto* c = static_cast<SDL_GameController*>(controllers_[i]);
                // In a removed event, which is an instance id instead, so it is compared with the
                // id of each open controller's joystick.
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e.cdevice.which) {
                    SDL_GameControllerClose(c);
                    // Erasing shifts the later entries, so the loop stops right after its one
                    // match.
                    controllers_.erase(controllers_.begin() + long(i));
                    break;
                }
            }
            // Several controllers feed one merged state, so it counts as disconnected only when
            // the last one has gone.
            if (controllers_.empty()) InjectGamepadConnected(false);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool ok = false;
            GamepadButton b = FromSdl(static_cast<SDL_GameControllerButton>(e.cbutton.button), ok);
            // Presses from every open controller go into the same state; the event's controller id
            // is not passed on.
            if (ok) InjectGamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // Scales SDL's 16-bit range to about -1..1: 16384 gives roughly 0.5. The lowest value,
            // -32768, comes out slightly below -1 and is clamped in Apply.
            float v = float(e.caxis.value) / 32767.f;
            GamepadAxis a;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    a = GamepadAxis::LeftX;
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    a = GamepadAxis::LeftY;
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    a = GamepadAxis::RightX;
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    a = GamepadAxis::RightY;
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    a = GamepadAxis::LeftTrigger;
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    a = GamepadAxis::RightTrigger;
                    break;
                default:
                    // An axis without a counterpart leaves here, before a could be read unset.
                    return;
            }
            InjectGamepadAxis(a, v);
            return;
        }
        case SDL_WINDOWEVENT:
            // The releases queue behind events already waiting, so they are applied after them in
            // the next BeginFrame.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
            return;
        default:
            return;
    }
}

}  // namespace engine
