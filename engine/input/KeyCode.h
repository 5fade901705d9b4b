// The keys the game reads (action keys, letters, digits, function keys) as one enum shared by the
// keyboard, the on-screen touch buttons and the gamepad mapping. Scenes write a key as its name
// ("F", "Space", "Escape", "F12") or as its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace engine {

enum class KeyCode : std::uint16_t {
    None = 0,
    // Letters A..Z are contiguous, so are digits and function keys.
    A = 1,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0 = 40,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1 = 60,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Space = 80,
    Escape,
    Tab,
    Return,
    Backspace,
    Delete,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Count
};

inline constexpr int kKeyCount = static_cast<int>(KeyCode::Count);

// "F", "Space", "F12", "Alpha1", "Escape"...; "None" for None.
std::string KeyName(KeyCode key);
// The key of a name (case-insensitive; "Esc" and "Enter" are accepted too); None when unknown.
KeyCode KeyFromName(std::string_view name);

// Key code fields in scenes: a name ("Tab") or a number.
template <>
struct FieldCodec<KeyCode> {
    static void Read(const Json& j, KeyCode& value, LoadContext&) {
        if (j.is_string()) {
            KeyCode k = KeyFromName(j.get<std::string>());
            if (k == KeyCode::None && j.get<std::string>() != "None")
                throw std::invalid_argument("unknown key name '" + j.get<std::string>() + "'");
            value = k;
        } else {
            int n = j.get<int>();
            if (n < 0 || n >= kKeyCount) throw std::invalid_argument("key code out of range");
            value = static_cast<KeyCode>(n);
        }
    }
    static Json Write(const KeyCode& value) { return KeyName(value); }
};

}  // namespace engine
