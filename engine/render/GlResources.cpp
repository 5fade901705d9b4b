// The GL backend's device resources: meshes, textures and render targets made on first use (and
// freed with their owners while the context lives), the copy pass, and reading pictures back.
#include <algorithm>
#include <cstddef>

#include "engine/render/GlBackend.h"

namespace engine::gl {

// Uploads a mesh on first use. The cache is keyed by mesh.id alone and a hit returns before the
// vertex data is looked at, so changed geometry needs a new id to reach the device. The returned
// reference stays valid as more meshes are added, because an unordered_map does not move its
// elements when it grows.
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
    // The vertex array must be bound here: it records the index buffer, so a later draw needs only
    // the vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment. Locations 0,
    // 1 and 2 must match aPos, aNormal and aUv in kSurfaceVertex.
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

// A null texture falls back to white_, a render target goes through TargetFor, and other textures
// are uploaded when their version differs from the uploaded one. An upload leaves the texture
// bound to the active unit but a cache hit binds nothing, so a caller cannot count on the binding.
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
            // A texture may die after the backend. The weak pointer then no longer locks, and the
            // GL name is left alone instead of being deleted without a context.
            if (auto a = alive.lock(); a && *a) glDeleteTextures(1, name);
            delete name;
        });
        t->nativeHandle_ = id;
    }
    glBindTexture(GL_TEXTURE_2D, t->nativeHandle_);
    // glTexImage2D would read past the end of a shorter pixel vector; a 64 by 64 texture needs 64
    // * 64 * 4 = 16384 bytes.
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

// Makes the GL names once and gives the same names new storage when the size changes, so a texture
// name already handed out stays valid while its old picture is lost. With depthBits 0 at creation,
// t.depth stays 0 and no depth buffer is attached. A rebuild leaves t.fbo bound, which
// BeginOffscreen uses for its completeness check.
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
    // Resize may leave the target's framebuffer bound. Putting the previous one back keeps a
    // texture lookup through TextureFor from redirecting the draws that follow.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    Resize(g, target.Width(), target.Height(), target.DepthBits(), target.filter == TextureFilter::Bilinear);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    target.nativeHandle_ = g.texture;
    return g;
}

// Draws one oversized triangle that the viewport cuts to the given rectangle of screenFbo_. On
// return the depth test is on, but scissor, culling and blending stay off and the texture keeps
// the filter set here, so a later pass must set what it needs.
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
    // The core profile needs a bound vertex array for any draw, even though kCopyVertex reads no
    // attributes.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

// Points screenFbo_ at a picture outside the window and starts a frame on it; ReadOffscreen ends
// it. With samples_ above 0 the drawing goes to offscreenMs_, and offscreen_ receives the resolved
// result.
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
        // If the multisampled buffer is incomplete, screenFbo_ still names the plain picture, and
        // clearing m makes ReadOffscreen skip the resolve.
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
// glReadPixels delivers the bottom row first, so rows are swapped in pairs to put the top row
// first. With h = 5, rows 0 and 4 and rows 1 and 3 change places while row 2 stays.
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
        // glReadPixels cannot read a multisampled framebuffer, so the samples are resolved first.
        // Such a blit needs equal rectangles, which BeginOffscreen ensures by giving both pictures
        // the same size.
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

}  // namespace engine::gl
