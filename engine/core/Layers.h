// Names of the 32 object layers and masks built from them. The built-in names come first;
// the game's own are read from content/layers.json ({"layers": {"Player": 8, ...}}).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class Log;

class Layers {
public:
    Layers();
    // -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    void SetName(int layer, std::string name);
    // Mask with the bits of the named layers; unknown names add nothing.
    std::uint32_t GetMask(std::initializer_list<std::string_view> names) const;
    void LoadFile(const std::string& path, Log* log);

private:
    std::array<std::string, 32> names_;
};

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

}  // namespace engine
