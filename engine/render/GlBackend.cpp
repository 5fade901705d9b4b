// The OpenGL 3.3 core backend: meshes and textures uploaded on first use, one surface program,
// opaque items first, then outline hulls, then transparent items back to front.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlShaders.h"
#include "engine/render/NullBackend.h"

namespace engine {

namespace {

GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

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

    int samples_ = 0;
    GLuint program_ = 0;
    GLuint copyProgram_ = 0;
    GLuint emptyVao_ = 0;
    GpuMultisample offscreenMs_;
    struct {
        GLint model, viewProj, normalMat, inflate, mode, color, newColor, emission, tint, mainTex, worldUV,
            rim, gloss, lightDir, lightColor, ambientSky, ambientGround, cameraPos, fogMode, fogColor,
            fogParams, groundShade;
    } u_{};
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
};

bool GlBackend::Init(std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, gl::kSurfaceVertex, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, gl::kSurfaceFragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        return false;
    }
    GLuint cvs = Compile(GL_VERTEX_SHADER, gl::kCopyVertex, error);
    GLuint cfs = cvs ? Compile(GL_FRAGMENT_SHADER, gl::kCopyFragment, error) : 0;
    if (!cfs) {
        if (cvs) glDeleteShader(cvs);
        return false;
    }
    copyProgram_ = glCreateProgram();
    glAttachShader(copyProgram_, cvs);
    glAttachShader(copyProgram_, cfs);
    glLinkProgram(copyProgram_);
    glDeleteShader(cvs);
    glDeleteShader(cfs);
    glGetProgramiv(copyProgram_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "copy program does not link";
        return false;
    }
    glGenVertexArrays(1, &emptyVao_);
    auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
    u_ = {loc("uModel"),      loc("uViewProj"),      loc("uNormalMat"), loc("uInflate"),  loc("uMode"),
          loc("uColor"),      loc("uNewColor"),      loc("uEmission"),  loc("uTint"),     loc("uMainTex"),
          loc("uWorldUV"),    loc("uRim"),           loc("uGloss"),     loc("uLightDir"), loc("uLightColor"),
          loc("uAmbientSky"), loc("uAmbientGround"), loc("uCameraPos"), loc("uFogMode"),  loc("uFogColor"),
          loc("uFogParams"),  loc("uGroundShade")};
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

GlBackend::~GlBackend() {
    *alive_ = false;
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (GpuTarget* t : {&scaled_, &offscreen_}) {
        glDeleteFramebuffers(1, &t->fbo);
        glDeleteTextures(1, &t->texture);
        glDeleteRenderbuffers(1, &t->depth);
    }
    glDeleteFramebuffers(1, &offscreenMs_.fbo);
    glDeleteRenderbuffers(1, &offscreenMs_.color);
    glDeleteRenderbuffers(1, &offscreenMs_.depth);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteTextures(1, &white_);
    glDeleteProgram(copyProgram_);
    glDeleteProgram(program_);
}

const GpuMesh& GlBackend::MeshFor(const Mesh& mesh) {
    auto it = meshes_.find(mesh.id);
    if (it != meshes_.end()) return it->second;
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glBindVertexArray(0);
    return meshes_.emplace(mesh.id, g).first->second;
}

GLuint GlBackend::TextureFor(const Texture* texture) {
    if (!texture) return white_;
    auto* t = const_cast<Texture*>(texture);
    if (t->IsRenderTarget()) return TargetFor(static_cast<RenderTexture&>(*t)).texture;
    if (t->backendData && t->uploadedVersion_ == t->Version()) return t->nativeHandle_;
    if (!t->backendData) {
        GLuint id = 0;
        glGenTextures(1, &id);
        std::weak_ptr<bool> alive = alive_;
        t->backendData = std::shared_ptr<void>(new GLuint(id), [alive](void* p) {
            auto* name = static_cast<GLuint*>(p);
            if (auto a = alive.lock(); a && *a) glDeleteTextures(1, name);
            delete name;
        });
        t->nativeHandle_ = id;
    }
    glBindTexture(GL_TEXTURE_2D, t->nativeHandle_);
    if (t->Pixels().size() == static_cast<size_t>(t->Width()) * static_cast<size_t>(t->Height()) * 4)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->Pixels().data());
    bool linear = t->filter == TextureFilter::Bilinear;
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    t->uploadedVersion_ = t->Version();
    return t->nativeHandle_;
}

void GlBackend::Resize(GpuTarget& t, int w, int h, int depthBits, bool linear) {
    if (t.fbo && t.width == w && t.height == h) return;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.texture);
        if (depthBits > 0) glGenRenderbuffers(1, &t.depth);
    }
    t.width = w;
    t.height = h;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (t.depth) {
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                              w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
}

GpuTarget& GlBackend::TargetFor(RenderTexture& target) {
    if (!target.backendData) {
        std::weak_ptr<bool> alive = alive_;
        target.backendData = std::shared_ptr<void>(new GpuTarget(), [alive](void* p) {
            auto* t = static_cast<GpuTarget*>(p);
            if (auto a = alive.lock(); a && *a) {
                glDeleteFramebuffers(1, &t->fbo);
                glDeleteTextures(1, &t->texture);
                glDeleteRenderbuffers(1, &t->depth);
            }
            delete t;
        });
    }
    auto& g = *static_cast<GpuTarget*>(target.backendData.get());
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    Resize(g, target.Width(), target.Height(), target.DepthBits(), target.filter == TextureFilter::Bilinear);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    target.nativeHandle_ = g.texture;
    return g;
}

void GlBackend::BeginFrame(int width, int height) {
    screenW_ = width;
    screenH_ = height;
    time_ += 1.f / 60.f;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlBackend::SetLighting(const CameraView& view, const SceneLighting& l) {
    glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, glm::value_ptr(view.projection * view.view));
    glUniform3fv(u_.cameraPos, 1, glm::value_ptr(view.position));
    Vector3 dir =
        glm::length(l.lightDirection) > 1e-6f ? glm::normalize(l.lightDirection) : Vector3(0.f, -1.f, 0.f);
    glUniform3fv(u_.lightDir, 1, glm::value_ptr(dir));
    Vector3 lc = Vector3(l.lightColor) * l.lightIntensity;
    glUniform3fv(u_.lightColor, 1, glm::value_ptr(lc));
    Vector3 sky(l.ambientSky), ground(l.ambientGround);
    glUniform3fv(u_.ambientSky, 1, glm::value_ptr(sky));
    glUniform3fv(u_.ambientGround, 1, glm::value_ptr(ground));
    fogMode_ = view.fog ? static_cast<int>(l.fogMode) : 0;
    fogColor_ = Vector3(l.fogColor);
    glUniform1i(u_.fogMode, fogMode_);
    glUniform3fv(u_.fogColor, 1, glm::value_ptr(fogColor_));
    glUniform3f(u_.fogParams, l.fogStart, l.fogEnd, l.fogDensity);
    glUniform1i(u_.mainTex, 0);
}

void GlBackend::DrawItemNow(const DrawItem& item, int mode, float inflate, const Color* flat) {
    const Material& m = *item.material;
    const GpuMesh& g = MeshFor(*item.mesh);
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(u_.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform1f(u_.inflate, inflate);
    glUniform1i(u_.mode, mode);
    Color color = flat ? *flat : m.GetColor("_Color");
    glUniform4fv(u_.color, 1, glm::value_ptr(color));
    Color nc = m.GetColor("_NewColor");
    glUniform4fv(u_.newColor, 1, glm::value_ptr(nc));
    Vector3 em(m.GetColor("_EmissionColor"));
    glUniform3fv(u_.emission, 1, glm::value_ptr(em));
    glUniform4fv(u_.tint, 1, glm::value_ptr(item.tint));
    glUniform1f(u_.worldUV, m.GetFloat("_WorldUV", 0.f));
    glUniform1f(u_.rim, m.GetFloat("_Rim", mode == 3 ? 1.f : 0.15f));
    glUniform1f(u_.gloss, m.GetFloat("_Glossiness", 0.25f));
    glUniform1f(u_.groundShade, m.GetFloat("_GroundShade", 0.35f));
    glActiveTexture(GL_TEXTURE0);
    TexturePtr tex = m.mainTexture();
    glBindTexture(GL_TEXTURE_2D, TextureFor(tex.get()));
    glBindVertexArray(g.vao);
    const Mesh& mesh = *item.mesh;
    SubMesh sm = mesh.submeshes.empty() ? SubMesh{0, static_cast<std::uint32_t>(mesh.indices.size())}
                                        : mesh.submeshes[static_cast<size_t>(std::clamp<int>(
                                              item.submesh, 0, static_cast<int>(mesh.submeshes.size()) - 1))];
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
}

void GlBackend::DrawView(const CameraView& view, const SceneLighting& lighting,
                         const std::vector<DrawItem>& items) {
    // Where this camera draws.
    GLuint fbo = screenFbo_;
    int vx = view.x, vy = view.y, vw = view.width, vh = view.height;
    bool scaled = false;
    GpuTarget* target = nullptr;
    if (view.target) {
        target = &TargetFor(*view.target);
        fbo = target->fbo;
        vx = vy = 0;
        vw = target->width;
        vh = target->height;
    } else if (view.renderScale < 0.999f) {
        int sw = std::max(1, static_cast<int>(static_cast<float>(view.width) * view.renderScale));
        int sh = std::max(1, static_cast<int>(static_cast<float>(view.height) * view.renderScale));
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        Resize(scaled_, sw, sh, 24, true);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        fbo = scaled_.fbo;
        vx = vy = 0;
        vw = sw;
        vh = sh;
        scaled = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    if (view.clear == CameraClearFlags::Color) {
        glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (view.clear == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glUseProgram(program_);
    SetLighting(view, lighting);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Our meshes wind outward faces clockwise as seen through the left-handed projection.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    transparent_.clear();
    outlines_.clear();
    opaque_.clear();
    for (const DrawItem& it : items) {
        if (!it.mesh || !it.material) continue;
        if (it.material->IsTransparent() || it.tint.a < 0.999f)
            transparent_.push_back(&it);
        else
            opaque_.push_back(&it);
    }
    // Near things first, so the depth test spares the pixels they hide (software rasterisers
    // are bound by fill).
    std::stable_sort(opaque_.begin(), opaque_.end(),
                     [](const DrawItem* a, const DrawItem* b) { return a->viewDepth < b->viewDepth; });
    for (const DrawItem* it : opaque_) {
        ShaderKind s = it->material->Shader();
        if (s == ShaderKind::Outline) outlines_.push_back(it);
        if (s == ShaderKind::Outline && it->overlay) continue;  // the body below shows through
        DrawItemNow(*it, s == ShaderKind::Unlit ? 1 : 0, 0.f, nullptr);
    }
    // Highlight hulls: the mesh pushed out along its normals, back faces only, gently pulsing.
    if (!outlines_.empty()) {
        glCullFace(GL_FRONT);
        float wave = std::sin(time_ * 5.f);
        for (const DrawItem* it : outlines_) {
            Color c = it->material->GetColor("_OutlineColor", Color(1.f, 0.88f, 0.3f, 1.f));
            float pulse = 1.f - it->material->GetFloat("_OutlinePulse", 0.25f) * (0.5f + 0.5f * wave);
            c = Color(Vector3(c) * pulse, 1.f);
            DrawItemNow(*it, 2, it->material->GetFloat("_OutlineWidth", 0.04f), &c);
        }
        glCullFace(GL_BACK);
    }
    if (!transparent_.empty()) {
        std::stable_sort(transparent_.begin(), transparent_.end(),
                         [](const DrawItem* a, const DrawItem* b) { return a->viewDepth > b->viewDepth; });
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (const DrawItem* it : transparent_) {
            const Material& m = *it->material;
            bool additive = m.Blend() == BlendMode::Additive;
            glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            // Fog must fade additive light to nothing, not add the fog colour.
            if (additive) glUniform3f(u_.fogColor, 0.f, 0.f, 0.f);
            int mode = m.Shader() == ShaderKind::Invisible ? 3 : (m.Shader() == ShaderKind::Unlit ? 1 : 0);
            DrawItemNow(*it, mode, 0.f, nullptr);
            if (additive) glUniform3fv(u_.fogColor, 1, glm::value_ptr(fogColor_));
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);

    // Upscale to the screen: a reduced-resolution camera, or a target shown on screen.
    GpuTarget* source = scaled ? &scaled_ : (view.showTargetOnScreen ? target : nullptr);
    if (source) {
        bool point = view.target && view.target->filter == TextureFilter::Point;
        CopyToScreen(source->texture, point, view.x, view.y, view.width, view.height);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glViewport(0, 0, screenW_, screenH_);
}

void GlBackend::CopyToScreen(GLuint texture, bool point, int x, int y, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glViewport(x, y, w, h);
    glUseProgram(copyProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glUniform1i(glGetUniformLocation(copyProgram_, "uTex"), 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

bool GlBackend::BeginOffscreen(int width, int height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return false;
    Resize(offscreen_, width, height, 24, true);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    screenFbo_ = offscreen_.fbo;
    if (samples_ > 0) {
        // Screenshots get the same smooth edges as the window.
        auto& m = offscreenMs_;
        glGenFramebuffers(1, &m.fbo);
        glGenRenderbuffers(1, &m.color);
        glGenRenderbuffers(1, &m.depth);
        glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
        glBindRenderbuffer(GL_RENDERBUFFER, m.color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.color);
        glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.depth);
        m.width = width;
        m.height = height;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            screenFbo_ = m.fbo;
        } else {
            glDeleteFramebuffers(1, &m.fbo);
            glDeleteRenderbuffers(1, &m.color);
            glDeleteRenderbuffers(1, &m.depth);
            m = GpuMultisample{};
        }
    }
    offscreenActive_ = true;
    BeginFrame(width, height);
    return true;
}

namespace {
void ReadFlipped(int w, int h, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    size_t row = static_cast<size_t>(w) * 4;
    std::vector<std::uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        auto* a = rgba.data() + static_cast<size_t>(y) * row;
        auto* b = rgba.data() + static_cast<size_t>(h - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;  // the picture is opaque
}
}  // namespace

bool GlBackend::ReadOffscreen(std::vector<std::uint8_t>& rgba) {
    if (!offscreenActive_ || !offscreen_.fbo) return false;
    offscreenActive_ = false;
    if (offscreenMs_.fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, offscreenMs_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, offscreen_.fbo);
        glBlitFramebuffer(0, 0, offscreenMs_.width, offscreenMs_.height, 0, 0, offscreen_.width,
                          offscreen_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glDeleteFramebuffers(1, &offscreenMs_.fbo);
        glDeleteRenderbuffers(1, &offscreenMs_.color);
        glDeleteRenderbuffers(1, &offscreenMs_.depth);
        offscreenMs_ = GpuMultisample{};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen_.fbo);
    ReadFlipped(offscreen_.width, offscreen_.height, rgba);
    screenFbo_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A screenshot is rare; do not keep a picture several times the screen size.
    glDeleteFramebuffers(1, &offscreen_.fbo);
    glDeleteTextures(1, &offscreen_.texture);
    glDeleteRenderbuffers(1, &offscreen_.depth);
    offscreen_ = GpuTarget{};
    return glGetError() == GL_NO_ERROR;
}

bool GlBackend::ReadScreen(int width, int height, std::vector<std::uint8_t>& rgba) {
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    ReadFlipped(width, height, rgba);
    return true;
}

}  // namespace

std::unique_ptr<RenderBackend> MakeGlBackend(int msaaSamples, std::string& error) {
    auto b = std::make_unique<GlBackend>(msaaSamples);
    if (!b->Init(error)) return nullptr;
    return b;
}

}  // namespace engine
