// A world's named materials, read from every content/materials/*.json file
// ({"Name": {"shader": "Lit", "_Color": "#rrggbb[aa]", "_EmissionColor": "#rrggbb", ...}}), and the
// field codecs that let scenes and templates name materials in component fields.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/render/Material.h"

namespace engine {

class World;
class Log;

class MaterialLibrary {
public:
    // The world's library, made (and filled from the content folder) on first use.
    static MaterialLibrary& Of(World& world);

    // Reads every *.json of the folder (sorted by name; a later file replaces a same-named
    // material). Bad files and entries are logged and skipped. Returns the number read.
    int LoadFolder(const std::string& folder, Log* log);
    // Reads one file's text; `source` names it in log lines.
    int LoadText(const std::string& text, const std::string& source, Log* log);
    // Builds one material from its JSON entry; false with a reason when the entry is bad.
    static bool Parse(const std::string& name, const Json& entry, Material& out, std::string& error);

    void Add(MaterialPtr material);
    // The shared material of that name, or null.
    MaterialPtr Find(std::string_view name) const;
    // The named material or, with a logged warning (once per name), "Default".
    MaterialPtr FindOrDefault(std::string_view name, Log* log);
    size_t Count() const { return materials_.size(); }

    // Textures shared by name: the built-in ones and the global shader textures that code
    // publishes (a blur layer's picture).
    TexturePtr FindTexture(std::string_view name);
    void SetGlobalTexture(std::string name, TexturePtr texture) {
        textures_[std::move(name)] = std::move(texture);
    }

private:
    std::map<std::string, MaterialPtr, std::less<>> materials_;
    std::map<std::string, TexturePtr, std::less<>> textures_;
    std::vector<std::string> warned_;
};

// Scenes name materials by their library name.
template <>
struct FieldCodec<MaterialPtr> {
    static void Read(const Json& j, MaterialPtr& value, LoadContext& ctx);
    static Json Write(const MaterialPtr& value);
};

template <>
struct FieldCodec<std::vector<MaterialPtr>> {
    static void Read(const Json& j, std::vector<MaterialPtr>& value, LoadContext& ctx);
    static Json Write(const std::vector<MaterialPtr>& value);
};

}  // namespace engine
