/*
 * Translates between key codes and the names scenes use for them. Letters, digits and function
 * keys are computed from their offset within a contiguous run of the enum, while the remaining
 * keys go through one table that both directions search. A name produced from a listed key
 * therefore reads back as the same key, and whatever fits neither way becomes None.
 */
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

struct NamedKey {
    const char* name;
    KeyCode key;
};

// Searched from the top by both directions. A new key outside the three runs needs a row here, or
// it is written as "None" and its name isn't recognised.
constexpr NamedKey kNamedKeys[] = {
    {"None", KeyCode::None},
    {"Space", KeyCode::Space},
    {"Escape", KeyCode::Escape},
    {"Tab", KeyCode::Tab},
    {"Return", KeyCode::Return},
    {"Backspace", KeyCode::Backspace},
    {"Delete", KeyCode::Delete},
    {"LeftShift", KeyCode::LeftShift},
    {"RightShift", KeyCode::RightShift},
    {"LeftControl", KeyCode::LeftControl},
    {"RightControl", KeyCode::RightControl},
    {"LeftAlt", KeyCode::LeftAlt},
    {"RightAlt", KeyCode::RightAlt},
    {"UpArrow", KeyCode::UpArrow},
    {"DownArrow", KeyCode::DownArrow},
    {"LeftArrow", KeyCode::LeftArrow},
    {"RightArrow", KeyCode::RightArrow},
    {"Home", KeyCode::Home},
    {"End", KeyCode::End},
    {"PageUp", KeyCode::PageUp},
    {"PageDown", KeyCode::PageDown},
    {"Insert", KeyCode::Insert},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char matters: tolower is undefined for negative values,
               // which a plain char can hold for non-ASCII bytes.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Values in the gaps between the runs, such as 30, match no range and no row and so end as "None".
std::string KeyName(KeyCode key) {
    int k = static_cast<int>(key);
    if (k >= static_cast<int>(KeyCode::A) && k <= static_cast<int>(KeyCode::Z))
        return std::string(1, static_cast<char>('A' + k - static_cast<int>(KeyCode::A)));
    if (k >= static_cast<int>(KeyCode::Alpha0) && k <= static_cast<int>(KeyCode::Alpha9))
        return "Alpha" + std::to_string(k - static_cast<int>(KeyCode::Alpha0));
    // The run starts at F1, not F0, hence the added 1: F12 is 60 + 11, so 71 - 60 + 1 gives "F12".
    if (k >= static_cast<int>(KeyCode::F1) && k <= static_cast<int>(KeyCode::F12))
        return "F" + std::to_string(k - static_cast<int>(KeyCode::F1) + 1);
    for (const auto& n : kNamedKeys)
        if (n.key == key) return n.name;
    return "None";
}

// The order of the tests settles short names: a lone "F" is taken as the letter before the
// function key test sees it, and a lone "7" means Alpha7, not the key whose number is 7.
KeyCode KeyFromName(std::string_view name) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) +
                                    std::toupper(static_cast<unsigned char>(name[0])) - 'A');
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])))
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + name[0] - '0');
    if (name.size() == 6 && EqualsNoCase(name.substr(0, 5), "Alpha") &&
        std::isdigit(static_cast<unsigned char>(name[5])))
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + name[5] - '0');
    // No table name of two or three characters starts with F, so this branch can answer None
    // itself without hiding a named key.
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return KeyCode::None;
            n = n * 10 + (name[i] - '0');
        }
        // "F10" builds n = 10 and gives 60 + 9 = 69, which is F10; "F0" and "F13" fall outside the
        // range.
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
        return KeyCode::None;
    }
    if (EqualsNoCase(name, "Esc")) return KeyCode::Escape;
    if (EqualsNoCase(name, "Enter")) return KeyCode::Return;
    for (const auto& n : kNamedKeys)
        if (EqualsNoCase(name, n.name)) return n.key;
    return KeyCode::None;
}

}  // namespace engine
