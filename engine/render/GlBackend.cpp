#include "engine/render/NullBackend.h"

namespace engine {
std::unique_ptr<RenderBackend> MakeGlBackend(std::string& error) {
    error = "the GL backend is not built yet";
    return nullptr;
}
}  // namespace engine
