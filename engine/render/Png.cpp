// PNG writing through stb_image_write (Debian's libstb carries the implementation).
#include <filesystem>

#include <stb/stb_image_write.h>

#include "engine/render/RenderSystem.h"

namespace engine {

// On failure returns false and puts the reason in error, which may be null.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // The sign checks come first, as a negative size would wrap in the cast. A 2 x 2 picture needs
    // 16 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return fail("the picture has no pixels or the wrong number of them");
    std::error_code ec;
    std::filesystem::path p(path);
    // A bare file name has no folder to create. Passing ec reports failure without throwing.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) return fail("cannot create the folder " + p.parent_path().string() + ": " + ec.message());
    // The stride of width * 4 means rows are tightly packed.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
        return fail("cannot write " + path);
    return true;
}

}  // namespace engine
