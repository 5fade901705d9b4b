// Textures the renderer draws with: plain pictures made in code (RGBA8 pixels) and render targets
// that a camera draws into (a minimap, a task camera's picture, a reduced-resolution view).
// The GPU copy is made by the backend on first use; a null backend never makes one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class TextureFilter { Point, Bilinear };

class Texture {
public:
    Texture(std::string name, int width, int height);
    virtual ~Texture() = default;

    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureFilter filter = TextureFilter::Bilinear;

    // RGBA8 rows, top row first; empty for render targets.
    std::vector<std::uint8_t>& Pixels() { return pixels_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Call after changing the pixels so the GPU copy is refreshed.
    void MarkChanged() { ++version_; }
    std::uint64_t Version() const { return version_; }

    virtual bool IsRenderTarget() const { return false; }

    // The backend's handle (a GL texture name), 0 until a backend made one. UI code passes it to
    // its image widgets.
    std::uint32_t NativeHandle() const { return nativeHandle_; }

    // Backend bookkeeping: the GPU objects and the handle, released with the texture.
    std::shared_ptr<void> backendData;
    std::uint32_t nativeHandle_ = 0;
    std::uint64_t uploadedVersion_ = 0;

protected:
    std::string name_;
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
};

class RenderTexture final : public Texture {
public:
    // depthBits 0 makes a target without a depth buffer (blur layers); 16 or 24 otherwise.
    RenderTexture(int width, int height, int depthBits = 16, std::string name = "RenderTexture");
    bool IsRenderTarget() const override { return true; }
    int DepthBits() const { return depthBits_; }
    bool generateMipMaps = false;

private:
    int depthBits_;
};

using TexturePtr = std::shared_ptr<Texture>;
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// Pictures built in code: "White", "RadialFalloff" (a soft disc for blob shadows and particles),
// "Checker" (a subtle tile pattern for floors), "Stripes" (hazard markings), "Stars" (the sky
// outside the station), "WindowHaze" (the fog at a window's edges, clear in the middle). Null
// for an unknown name.
TexturePtr MakeBuiltinTexture(const std::string& name);

}  // namespace engine
