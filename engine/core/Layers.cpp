/*
 * Keeps a fixed table of 32 names, where an empty slot means an unnamed layer, and turns names
 * into indices and bit masks. The constructor seeds the built-in names; LoadFile then writes over
 * single slots through SetName and leaves the others as they were.
 */
#include "engine/core/Layers.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

Layers::Layers() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
}

int Layers::NameToLayer(std::string_view name) const {
    // Empty slots are skipped so that an empty name finds no layer. If two slots share a name, the
    // lower index wins.
    for (int i = 0; i < 32; ++i)
        if (!names_[i].empty() && names_[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) const {
    static const std::string kNone;  // immutable, shared safely by every world
    return layer >= 0 && layer < 32 ? names_[layer] : kNone;
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) names_[layer] = std::move(name);
}

std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) const {
    std::uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // The unsigned 1 keeps the shift defined for layer 31. Layers 4 and 8 together give 0x110.
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

void Layers::LoadFile(const std::string& path, Log* log) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::ifstream in(path);
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("layers") || !j["layers"].is_object()) {
        if (log) log->Error("Layer names not read, the file is malformed: " + path);
        return;
    }
    for (auto& [name, value] : j["layers"].items()) {
        if (value.is_number_integer()) SetName(value.get<int>(), name);
    }
}

}  // namespace engine
