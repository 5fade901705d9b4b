/*
 * Loads materials from JSON files and hands them out by name, sharing one instance among all who
 * ask. Loading runs from folder to file text to single entry: Parse fills in shader, blend,
 * numbers and colours, then LoadText resolves the remaining strings to textures and adds the
 * result. A bad entry or file is logged and skipped, so the rest still loads. Each load ends by
 * making sure a "Default" material exists, which FindOrDefault uses for unknown names. The field
 * codecs at the end turn names in scene data into these shared materials and back.
 */
#include "engine/render/MaterialLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/World.h"

namespace engine {

// The first call for a world creates the library in its registry and loads the folder; later calls
// find it there and read no files.
MaterialLibrary& MaterialLibrary::Of(World& world) {
    if (auto* lib = world.Registry().Get<MaterialLibrary>()) return *lib;
    auto& lib = world.Registry().Emplace<MaterialLibrary>();
    lib.LoadFolder(world.GetPaths().contentPath + "/materials", &world.Logger());
    return lib;
}

namespace {

// Adds the built-in only when the name is free, so a "Default" from a material file is kept. One
// in a later file still replaces the built-in through Add.
void EnsureDefault(MaterialLibrary& lib) {
    if (!lib.Find("Default")) lib.Add(std::make_shared<Material>("Default", ShaderKind::Lit));
}

}  // namespace

int MaterialLibrary::LoadFolder(const std::string& folder, Log* log) {
    namespace fs = std::filesystem;
    int count = 0;
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(folder, ec)) {
        for (auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
    } else if (log) {
        log->Warningf("No material folder at {}; using the built-in default material", folder);
    }
    // Directory order is unspecified. Sorting makes the outcome repeatable when two files define
    // the same name: the later path wins.
    std::sort(files.begin(), files.end());
    for (auto& path : files) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            if (log) log->Errorf("Could not read the material file {}", path.string());
            continue;
        }
        count += LoadText(text.str(), path.string(), log);
    }
    EnsureDefault(*this);
    return count;
}

int MaterialLibrary::LoadText(const std::string& text, const std::string& source, Log* log) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // that the next check catches.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (log) log->Errorf("Material file {} is not a JSON object; skipped", source);
        EnsureDefault(*this);
        return 0;
    }
    int count = 0;
    for (auto& [name, entry] : doc.items()) {
        auto material = std::make_shared<Material>(name);
        std::string error;
        if (!Parse(name, entry, *material, error)) {
            if (log) log->Errorf("Material '{}' in {}: {}; skipped", name, source, error);
            continue;
        }
        // This second pass handles only the strings Parse left alone, since Parse has no access to
        // the library's textures. An unknown texture name costs a warning, not the material.
        for (auto& [key, value] : entry.items()) {
            if (key.empty() || key[0] != '_' || !value.is_string()) continue;
            const std::string& s = value.get_ref<const std::string&>();
            if (!s.empty() && s[0] == '#') continue;
            if (TexturePtr t = FindTexture(s)) {
                material->SetTexture(key, t);
            } else if (log) {
                log->Warningf("Material '{}' in {}: no texture named '{}' for {}", name, source, s, key);
            }
        }
        Add(material);
        ++count;
    }
    EnsureDefault(*this);
    return count;
}

// Fills out step by step, so on false it may be half changed and must be dropped, as LoadText
// does. A missing "shader" means Lit, and a missing "blend" leaves the mode to Material::Blend.
// Keys without a leading underscore are ignored, which lets a file carry notes.
bool MaterialLibrary::Parse(const std::string& name, const Json& entry, Material& out, std::string& error) {
    if (!entry.is_object()) {
        error = "expected an object";
        return false;
    }
    out.SetName(name);
    ShaderKind shader = ShaderKind::Lit;
    if (auto it = entry.find("shader"); it != entry.end()) {
        if (!it->is_string() || !ParseShaderKind(it->get<std::string>(), shader)) {
            error = "unknown shader " + it->dump() + " (Lit, Unlit, Outline or Invisible)";
            return false;
        }
    }
    out.SetShader(shader);
    if (auto it = entry.find("blend"); it != entry.end()) {
        std::string b = it->is_string() ? it->get<std::string>() : "";
        if (b == "Opaque")
            out.SetBlend(BlendMode::Opaque);
        else if (b == "Alpha")
            out.SetBlend(BlendMode::Alpha);
        else if (b == "Additive")
            out.SetBlend(BlendMode::Additive);
        else {
            error = "unknown blend " + it->dump() + " (Opaque, Alpha or Additive)";
            return false;
        }
    }
    for (auto& [key, value] : entry.items()) {
        if (key.empty() || key[0] != '_') continue;
        if (value.is_number()) {
            out.SetFloat(key, value.get<float>());
        } else if (value.is_string()) {
            const std::string& s = value.get_ref<const std::string&>();
            if (!s.empty() && s[0] == '#') {
                Color c;
                if (!ParseHexColor(s.c_str(), c)) {
                    error = key + " is not a colour: " + s;
                    return false;
                }
                out.SetColor(key, c);
            }
            // Other strings name textures; the library resolves them.
        } else if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
            // Starting from ones makes a three-number colour opaque: [1, 0.5, 0] becomes (1, 0.5,
            // 0, 1). Numbers are taken as given, without scaling from 0-255.
            Color c{1.f};
            for (size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_number()) {
                    error = key + " wants numbers";
                    return false;
                }
                c[static_cast<int>(i)] = value[i].get<float>();
            }
            out.SetColor(key, c);
        } else {
            error = key + " has a value of an unsupported kind";
            return false;
        }
    }
    return true;
}

void MaterialLibrary::Add(MaterialPtr material) {
    if (!material) return;
    // A second material of the same name replaces the first for later lookups, while those already
    // holding the old pointer keep the old material.
    materials_[material->Name()] = std::move(material);
}

MaterialPtr MaterialLibrary::Find(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

MaterialPtr MaterialLibrary::FindOrDefault(std::string_view name, Log* log) {
    if (auto m = Find(name)) return m;
    // Each unknown name is warned about once, so a scene that uses it many times does not flood
    // the log.
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        if (log) log->Warningf("No material named '{}'; drawing with Default", name);
    }
    EnsureDefault(*this);
    return Find("Default");
}

TexturePtr MaterialLibrary::FindTexture(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    TexturePtr t = MakeBuiltinTexture(std::string(name));
    // Only successes are cached, so each name shares one texture, and a name that failed is tried
    // again on the next call.
    if (t) textures_.emplace(std::string(name), t);
    return t;
}

// Null clears the field, an unknown name draws with Default, and any other kind of value throws.
void FieldCodec<MaterialPtr>::Read(const Json& j, MaterialPtr& value, LoadContext& ctx) {
    if (j.is_null()) {
        value.reset();
        return;
    }
    if (!j.is_string()) throw std::invalid_argument("expected a material name");
    value = MaterialLibrary::Of(ctx.world).FindOrDefault(j.get<std::string>(), &ctx.world.Logger());
}

// Only the name is stored, so properties changed on an instance are not written.
Json FieldCodec<MaterialPtr>::Write(const MaterialPtr& value) {
    return value ? Json(value->Name()) : Json(nullptr);
}

void FieldCodec<std::vector<MaterialPtr>>::Read(const Json& j, std::vector<MaterialPtr>& value,
                                                LoadContext& ctx) {
    if (j.is_string()) {  // one material for a single-slot renderer
        value.resize(1);
        FieldCodec<MaterialPtr>::Read(j, value[0], ctx);
        return;
    }
    if (!j.is_array()) throw std::invalid_argument("expected an array of material names");
    // Each slot starts empty and keeps its index, so a null in the array leaves a gap instead of
    // shifting later materials to the wrong slot.
    value.assign(j.size(), nullptr);
    for (size_t i = 0; i < j.size(); ++i)
        FieldCodec<MaterialPtr>::Read(j[i], value[i], ctx);
}

Json FieldCodec<std::vector<MaterialPtr>>::Write(const std::vector<MaterialPtr>& value) {
    Json out = Json::array();
    for (auto& m : value)
        out.push_back(FieldCodec<MaterialPtr>::Write(m));
    return out;
}

}  // namespace engine
