// The OpenGL 3.3 backend's class, shared by its two source files: GlBackend.cpp draws,
// GlResources.cpp keeps meshes, textures and render targets on the device and reads pictures back.
// Private to engine/render; everything else goes through RenderBackend and MakeGlBackend.
#pragma once

#include <GL/glew.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine::gl {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
};

// A render target's GL objects. The deleter runs when the texture dies; `alive` tells it whether
// the context still exists.
struct GpuTarget {
    GLuint texture = 0, fbo = 0, depth = 0;
    int width = 0, height = 0;
};

// A multisampled picture (the screenshot's), resolved into a plain one before it is read.
struct GpuMultisample {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

class GlBackend final : public RenderBackend {
public:
    explicit GlBackend(int samples) : samples_(samples) {}
    bool Init(std::string& error);
    ~GlBackend() override;

    bool IsHeadless() const override { return false; }
    std::string Describe() const override {
        auto text = [](GLenum what) {
            const GLubyte* s = glGetString(what);
            return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
        };
        return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
    }
    void BeginFrame(int width, int height) override;
    void DrawView(const CameraView& view, const SceneLighting& lighting,
                  const std::vector<DrawItem>& items) override;
    void EndFrame() override {}
    bool BeginOffscreen(int width, int height) override;
    bool ReadOffscreen(std::vector<std::uint8_t>& rgba) override;
    bool ReadScreen(int width, int height, std::vector<std::uint8_t>& rgba) override;
    std::string TakeErrors() override {
        std::string out;
        for (int i = 0; i < 8; ++i) {
            GLenum e = glGetError();
            if (e == GL_NO_ERROR) break;
            char code[16];
            std::snprintf(code, sizeof code, "0x%04x", e);
            out += out.empty() ? code : std::string(" ") + code;
        }
        return out;
    }

private:
    const GpuMesh& MeshFor(const Mesh& mesh);
    GLuint TextureFor(const Texture* texture);
    GpuTarget& TargetFor(RenderTexture& target);
    void Resize(GpuTarget& t, int w, int h, int depthBits, bool linear);
    void DrawItemNow(const DrawItem& item, int mode, float inflate, const Color* flat);
    void SetLighting(const CameraView& view, const SceneLighting& l);

    void CopyToScreen(GLuint texture, bool point, int x, int y, int w, int h);
    bool InitShadows(std::string& error);
    // Draws the key light's depth picture of what this view shows; returns light-space clip.
    Matrix4 DrawShadowMap(const CameraView& view, const SceneLighting& lighting,
                          const std::vector<DrawItem>& items);

    int samples_ = 0;
    GLuint program_ = 0;
    GLuint copyProgram_ = 0;
    GLuint emptyVao_ = 0;
    GpuMultisample offscreenMs_;
    struct {
        GLint model, viewProj, normalMat, inflate, mode, color, newColor, emission, tint, mainTex, worldUV,
            rim, gloss, lightDir, lightColor, ambientSky, ambientGround, cameraPos, fogMode, fogColor,
            fogParams, groundShade, time, shadowMat, shadows, shadowMap, shadowTexel, detailTex, detailScale, scroll, emissionFromTex;
    } u_{};
    static constexpr int kShadowSize = 1024;
    GLuint depthProgram_ = 0;
    GLint depthModel_ = -1, depthViewProj_ = -1;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    GLuint white_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GLuint screenFbo_ = 0;  // 0, or the offscreen picture of a screenshot
    int screenW_ = 0, screenH_ = 0;
    GpuTarget scaled_;     // reduced-resolution screen cameras draw here, then are upscaled
    GpuTarget offscreen_;  // screenshots
    bool offscreenActive_ = false;
    Vector3 fogColor_{0.f};
    int fogMode_ = 0;
    std::vector<const DrawItem*> opaque_;
    std::vector<const DrawItem*> transparent_;
    std::vector<const DrawItem*> outlines_;
    float time_ = 0.f;
    bool details_ = true;
};

}  // namespace engine::gl
