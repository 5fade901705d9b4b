// The settings-asset provider: every game-wide settings type (MainSettings, SoundSettings, ...)
// derives from EasySettingsProvider<T> and is reached through T::Instance(). Each world holds one
// loaded asset per type, registered when the asset is loaded from content/settings.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/World.h"

namespace Kelvane::Settings {

// The marker of a settings type. Only `filename` has a run-time use: the asset's file name
// without extension (the type's name when empty).
struct EasySettingsAttribute {
    std::string displayPath;
    std::string filename;
    std::string title;
    std::vector<std::string> tags;
};

// A settings type declares its marker with a static function:
//   static Kelvane::Settings::EasySettingsAttribute EasySettings() { return {...}; }
template <class T>
concept HasEasySettings = requires {
    { T::EasySettings() } -> std::convertible_to<EasySettingsAttribute>;
};

// What the loader needs of any settings asset, whatever its type.
class SettingsAsset {
public:
    virtual ~SettingsAsset() = default;
    // Registers this asset as its type's instance in the world; a later-loaded asset of the same
    // type replaces an earlier one.
    virtual void RuntimeInit(engine::World& world) = 0;
    // Reads the asset's fields from its JSON file; fields the file leaves out keep their
    // construction defaults. The world resolves references such as value-asset names. May throw
    // on a malformed file: the loader reports it.
    virtual void ReadJson(const engine::Json& json, engine::World& world) = 0;
};

// The type's name without namespaces ("MainSettings").
template <class T>
std::string SettingsTypeName() {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(T).name();
    std::free(demangled);
    if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
    return name;
}

template <class T>
class EasySettingsProvider : public SettingsAsset {
public:
    // The current world's loaded asset of type T, or none (logged) when it was never loaded.
    static T* Instance() {
        engine::World* world = engine::World::Current();
        return world ? Instance(*world) : nullptr;
    }
    static T* Instance(engine::World& world) {
        if (T* loaded = world.Registry().Get<T>()) return loaded;
        return Initialize(world);
    }

    // The type's marker, or none when the type has no marker. It is constant type data, so it is
    // made once per type rather than per world.
    static const EasySettingsAttribute* Attribute() {
        static const std::optional<EasySettingsAttribute> attribute = [] {
            if constexpr (HasEasySettings<T>) return std::optional<EasySettingsAttribute>(T::EasySettings());
            return std::optional<EasySettingsAttribute>();
        }();
        return attribute ? &*attribute : nullptr;
    }

    // The loaded asset when there is one. Otherwise: without a marker, logs the error and gives
    // none; with one, the asset's design-time location is known but the running game finds an
    // asset only by loading it, so this gives none as well.
    static T* Initialize(engine::World& world) {
        if (T* loaded = world.Registry().Get<T>()) return loaded;
        const EasySettingsAttribute* attribute = Attribute();
        if (!attribute) {
            world.Logger().Error("[Settings] attribute missing for type: " + SettingsTypeName<T>());
            return nullptr;
        }
        const std::string location = GetSettingsPath() + FileName() + ".asset";
        (void)location;
        return nullptr;
    }

    static std::string GetSettingsPath() { return "Assets/Settings/"; }
    // The marker's file name, or the type's name when the marker leaves it empty.
    static std::string FileName() {
        const EasySettingsAttribute* attribute = Attribute();
        return attribute && !attribute->filename.empty() ? attribute->filename : SettingsTypeName<T>();
    }

    void RuntimeInit(engine::World& world) override { world.Registry().Set<T>(static_cast<T*>(this)); }
};

// Reads `member` of `json` into `field` when present; a wrong type throws with the member's name.
template <class F>
void ReadSetting(const engine::Json& json, const char* member, F& field) {
    auto it = json.find(member);
    if (it == json.end()) return;
    try {
        F value = it->template get<F>();
        field = std::move(value);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string("field ") + member + ": " + e.what());
    }
}

}  // namespace Kelvane::Settings
