// The OpenGL 3.3 core backend's drawing: one surface program, opaque items near to far, then
// outline hulls, then transparent items back to front.
#include "engine/render/GlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlShaders.h"
#include "engine/render/NullBackend.h"

namespace engine {

namespace gl {

namespace {

// Returns 0 on failure, with the driver's log in error and the shader object already deleted. GL
// never hands out 0 as a shader name, so callers can test the result directly. The log is cut to
// fit its buffer.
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

}  // namespace

// Needs a current GL context. Builds the surface program, the copy program, the shadow resources
// and a white texture in turn, and stops at the first failure with the reason in error. What was
// stored in members by then is left to the destructor.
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
    // The linked program no longer needs the shader objects. GL keeps an attached shader until its
    // program goes, so deleting them here is enough, whether or not the link succeeded.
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
    // A core profile refuses to draw without a bound vertex array, so even a draw that reads no
    // vertex data needs one.
    glGenVertexArrays(1, &emptyVao_);
    auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
    // Filled by position: this list must follow the order of the struct's members, or values land
    // in the wrong uniforms without any error. A name the linked program does not use yields -1,
    // which the glUniform calls ignore.
    u_ = {loc("uModel"),      loc("uViewProj"),      loc("uNormalMat"), loc("uInflate"),  loc("uMode"),
          loc("uColor"),      loc("uNewColor"),      loc("uEmission"),  loc("uTint"),     loc("uMainTex"),
          loc("uWorldUV"),    loc("uRim"),           loc("uGloss"),     loc("uLightDir"), loc("uLightColor"),
          loc("uAmbientSky"), loc("uAmbientGround"), loc("uCameraPos"), loc("uFogMode"),  loc("uFogColor"),
          loc("uFogParams"),  loc("uGroundShade"),   loc("uTime"),      loc("uShadowMat"), loc("uShadows"),
          loc("uShadowMap"),  loc("uShadowTexel"),  loc("uDetailTex"), loc("uDetailScale"),
          loc("uScroll"),     loc("uEmissionFromTex")};
    if (!InitShadows(error)) return false;
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and with only one level the texture would
    // count as incomplete. The nearest filter avoids that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// The GL context must still be current here. The delete calls skip the name 0, so pieces that hold
// no object cost nothing.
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
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteProgram(depthProgram_);
    glDeleteProgram(copyProgram_);
    glDeleteProgram(program_);
}

// Starts a frame on the screen framebuffer and stores its size, which DrawView needs to put the
// viewport back after each camera.
void GlBackend::BeginFrame(int width, int height) {
    screenW_ = width;
    screenH_ = height;
    // Time counts frames, not the clock: 60 calls make one second. It drives the outline pulse and
    // the shader's uTime, so equal frame counts give equal animation states.
    time_ += 1.f / 60.f;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box, so a box left on would limit the clear to part of the screen.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The glUniform calls write to the program in use, so program_ must be bound first. Besides the
// uniforms it stores fogMode_, fogColor_ and details_; DrawView and DrawItemNow read the last two
// later in the same view.
void GlBackend::SetLighting(const CameraView& view, const SceneLighting& l) {
    glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, glm::value_ptr(view.projection * view.view));
    glUniform3fv(u_.cameraPos, 1, glm::value_ptr(view.position));
    // A zero direction cannot be normalised, so it falls back to light from straight above, as
    // DrawShadowMap does.
    Vector3 dir =
        glm::length(l.lightDirection) > 1e-6f ? glm::normalize(l.lightDirection) : Vector3(0.f, -1.f, 0.f);
    glUniform3fv(u_.lightDir, 1, glm::value_ptr(dir));
    Vector3 lc = Vector3(l.lightColor) * l.lightIntensity;
    glUniform3fv(u_.lightColor, 1, glm::value_ptr(lc));
    Vector3 sky(l.ambientSky), ground(l.ambientGround);
    glUniform3fv(u_.ambientSky, 1, glm::value_ptr(sky));
    glUniform3fv(u_.ambientGround, 1, glm::value_ptr(ground));
    // A view without fog sends mode 0, whatever the scene's settings are.
    fogMode_ = view.fog ? static_cast<int>(l.fogMode) : 0;
    fogColor_ = Vector3(l.fogColor);
    glUniform1i(u_.fogMode, fogMode_);
    glUniform3fv(u_.fogColor, 1, glm::value_ptr(fogColor_));
    glUniform3f(u_.fogParams, l.fogStart, l.fogEnd, l.fogDensity);
    // Fixed texture units: 0 for the main texture, 1 for the shadow map, 2 for the detail texture.
    // DrawItemNow binds to units 0 and 2 by these numbers.
    glUniform1i(u_.mainTex, 0);
    glUniform1i(u_.shadowMap, 1);
    glUniform1i(u_.detailTex, 2);
    details_ = view.details;
    glUniform2f(u_.shadowTexel, 1.f / kShadowSize, 1.f / kShadowSize);
    // The depth picture stays bound to unit 1 even when unused, so the shadow sampler always
    // sees a depth texture.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
}

// Creates the depth-only program and a square depth texture with its own framebuffer. A false
// return makes Init fail as a whole, so there is no mode that runs without shadow resources.
bool GlBackend::InitShadows(std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, gl::kDepthVertex, error);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, gl::kDepthFragment, error) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    depthProgram_ = glCreateProgram();
    glAttachShader(depthProgram_, vs);
    glAttachShader(depthProgram_, fs);
    glLinkProgram(depthProgram_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(depthProgram_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shadow depth program does not link";
        return false;
    }
    depthModel_ = glGetUniformLocation(depthProgram_, "uModel");
    depthViewProj_ = glGetUniformLocation(depthProgram_, "uViewProj");
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Linear comparison filters 2x2 texels in one look.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of a comparison instead of the stored depth: with LEQUAL, a
    // point no farther from the light than the recorded surface passes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has no colour attachment. Unless the draw and read buffers are set to none,
    // GL 3.3 reports it as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow depth picture is not a complete framebuffer";
        return false;
    }
    return true;
}

// Renders the casters' depth as seen from the light and returns the world-to-light-clip matrix
// that the surface shader needs to look it up. It leaves its own framebuffer, viewport, program
// and culling state behind, so DrawView calls it before setting up any of these for the camera.
Matrix4 GlBackend::DrawShadowMap(const CameraView& view, const SceneLighting& l,
                                 const std::vector<DrawItem>& items) {
    // The picture covers what the camera sees of the station: its view's corners where they meet
    // the floor and the tops of the walls, no farther than a room or two away.
    Matrix4 inv = glm::inverse(view.projection * view.view);
    auto unproject = [&](float x, float y, float z) {
        Vector4 p = inv * Vector4(x, y, z, 1.f);
        return Vector3(p) / p.w;
    };
    constexpr float kReach = 28.f;
    std::vector<Vector3> points;
    for (float x : {-1.f, 1.f})
        for (float y : {-1.f, 1.f}) {
            // One ray for each corner of the view, from the near plane (-1) to the far plane (1),
            // matching the depth range of the camera's projection.
            Vector3 a = unproject(x, y, -1.f), b = unproject(x, y, 1.f);
            Vector3 d = b - a;
            float len = glm::length(d);
            if (len < 1e-4f) continue;
            d /= len;
            for (float height : {0.f, 3.f}) {
                float t = kReach;
                // Distance along the ray to the plane at this height. From a height of 10 with d.y
                // = -0.5, the floor is 20 units away and the plane at 3 is 14. Level or rising
                // rays never meet it and take the full reach.
                if (d.y < -1e-3f) t = std::min(kReach, (height - a.y) / d.y);
                // A ray that starts below the plane and points down gets a negative distance; it
                // is held at the ray's start.
                points.push_back(a + d * std::max(t, 0.f));
            }
        }
    Vector3 center{0.f};
    for (const Vector3& p : points) center += p;
    if (!points.empty()) center /= static_cast<float>(points.size());
    Vector3 dir = glm::length(l.lightDirection) > 1e-6f ? glm::normalize(l.lightDirection) : Vector3(0.f, -1.f, 0.f);
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // light switches from Y to Z.
    Vector3 up = std::abs(dir.y) > 0.95f ? Vector3(0.f, 0.f, 1.f) : Vector3(0.f, 1.f, 0.f);
    // The light's eye stands 40 units back from the centre. With the depth range of 1 to 80 below,
    // casters up to 39 units towards the light and surfaces up to 40 beyond the centre are
    // covered.
    constexpr float kBack = 40.f;
    Matrix4 lightView = glm::lookAt(center - dir * kBack, center, up);
    Vector2 lo{1e9f}, hi{-1e9f};
    for (const Vector3& p : points) {
        Vector3 q = Vector3(lightView * Vector4(p, 1.f));
        lo = glm::min(lo, Vector2(q));
        hi = glm::max(hi, Vector2(q));
    }
    // One unit of margin around the fitted points.
    lo -= Vector2(1.f);
    hi += Vector2(1.f);
    // Whole texels, so shadow edges stay still while the camera glides.
    float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    float texel = extent / static_cast<float>(kShadowSize);
    lo = glm::floor(lo / texel) * texel;
    // The window is square, with the longer side used for both axes, so a texel covers the same
    // length in each direction.
    hi = lo + Vector2(extent);
    Matrix4 lightProj = glm::ortho(lo.x, hi.x, lo.y, hi.y, 1.f, kBack * 2.f);
    Matrix4 viewProj = lightProj * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Clearing depth needs depth writes on and the scissor test off, so both are set before the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides cast (thin props and floor plates), pushed back a little against acne.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    for (const DrawItem& it : items) {
        // Overlays, see-through items and unlit ones cast no shadow. The alpha limit is the same
        // one DrawView uses to treat an item as transparent.
        if (!it.mesh || !it.material || it.overlay || it.tint.a < 0.999f) continue;
        if (it.material->IsTransparent() || it.material->Shader() == ShaderKind::Unlit) continue;
        const GpuMesh& g = MeshFor(*it.mesh);
        glUniformMatrix4fv(depthModel_, 1, GL_FALSE, glm::value_ptr(it.model));
        glBindVertexArray(g.vao);
        const Mesh& mesh = *it.mesh;
        SubMesh sm = mesh.submeshes.empty() ? SubMesh{0, static_cast<std::uint32_t>(mesh.indices.size())}
                                            : mesh.submeshes[static_cast<size_t>(std::clamp<int>(
                                                  it.submesh, 0, static_cast<int>(mesh.submeshes.size()) - 1))];
        // The last argument is a byte offset into the element buffer recorded in the vertex array:
        // a firstIndex of 300 starts at byte 1200.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
    }
    glBindVertexArray(0);
    // Left on, the offset would also shift the depth of the surfaces DrawView draws next.
    glDisable(GL_POLYGON_OFFSET_FILL);
    return viewProj;
}

// Sends one item's uniforms and textures and draws its submesh. DrawView passes mode 0 for lit, 1
// for unlit, 2 for outline hulls and 3 for Invisible materials; a non-null flat replaces the
// material's colour. Mesh and material must not be null, and SetLighting must have run for this
// view.
void GlBackend::DrawItemNow(const DrawItem& item, int mode, float inflate, const Color* flat) {
    const Material& m = *item.material;
    const GpuMesh& g = MeshFor(*item.mesh);
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(item.model));
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // halves the x part of a normal. The shader still has to deal with its length.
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
    glUniform1f(u_.time, time_);
    // With details off or no detail texture, the scale is sent as 0 and unit 2 keeps whatever was
    // bound before.
    TexturePtr detail = details_ ? m.GetTexture("_DetailTex") : nullptr;
    float detailScale = detail ? m.GetFloat("_DetailScale", 4.f) : 0.f;
    glUniform1f(u_.detailScale, detailScale);
    glUniform2f(u_.scroll, m.GetFloat("_ScrollX", 0.f), m.GetFloat("_ScrollY", 0.f));
    glUniform1f(u_.emissionFromTex, m.GetFloat("_EmissionFromTex", 0.f));
    if (detail) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, TextureFor(detail.get()));
    }
    glActiveTexture(GL_TEXTURE0);
    TexturePtr tex = m.mainTexture();
    glBindTexture(GL_TEXTURE_2D, TextureFor(tex.get()));
    glBindVertexArray(g.vao);
    const Mesh& mesh = *item.mesh;
    // A mesh without submeshes is drawn whole. Otherwise the index is clamped to the list, so an
    // item asking for submesh 5 of 3 gets the last one.
    SubMesh sm = mesh.submeshes.empty() ? SubMesh{0, static_cast<std::uint32_t>(mesh.indices.size())}
                                        : mesh.submeshes[static_cast<size_t>(std::clamp<int>(
                                              item.submesh, 0, static_cast<int>(mesh.submeshes.size()) - 1))];
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
}

// Draws one camera: shadow map, choice of framebuffer, clear, opaque items, outline hulls,
// transparent items, then the copy to the screen if one is due. Each stage relies on state set by
// the one before it, and the end restores the screen framebuffer and full viewport for the next
// camera.
void GlBackend::DrawView(const CameraView& view, const SceneLighting& lighting,
                         const std::vector<DrawItem>& items) {
    // No item is drawn on this path and the target is not cleared; its picture is only copied.
    if (view.reuseTarget && view.target) {
        // The target's last picture, shown again.
        GpuTarget& last = TargetFor(*view.target);
        CopyToScreen(last.texture, view.target->filter == TextureFilter::Point, view.x, view.y, view.width,
                     view.height);
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        glViewport(0, 0, screenW_, screenH_);
        return;
    }
    // The identity is a placeholder for views without shadows, where uShadows is sent as 0.
    Matrix4 shadowMat{1.f};
    if (view.shadowMap) shadowMat = DrawShadowMap(view, lighting, items);
    // Where this camera draws.
    GLuint fbo = screenFbo_;
    int vx = view.x, vy = view.y, vw = view.width, vh = view.height;
    bool scaled = false;
    GpuTarget* target = nullptr;
    // A target takes precedence over the render scale. In either off-screen case drawing starts at
    // (0, 0), and the view's own x and y serve only to place the copy at the end.
    if (view.target) {
        target = &TargetFor(*view.target);
        fbo = target->fbo;
        vx = vy = 0;
        vw = target->width;
        vh = target->height;
    } else if (view.renderScale < 0.999f) {
        // At a scale of 0.5, a view of 1920 by 1080 is drawn at 960 by 540. The minimum of 1 keeps
        // a tiny view from asking for an empty texture.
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
    // The viewport does not limit glClear, but the scissor box does. Without it, a camera covering
    // a corner of the screen would wipe the rest too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    // With Nothing, neither branch runs and this camera draws over the colour and depth already
    // there.
    if (view.clear == CameraClearFlags::Color) {
        glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (view.clear == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glUseProgram(program_);
    SetLighting(view, lighting);
    glUniform1i(u_.shadows, view.shadowMap ? 1 : 0);
    glUniformMatrix4fv(u_.shadowMat, 1, GL_FALSE, glm::value_ptr(shadowMat));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Our meshes wind outward faces clockwise as seen through the left-handed projection.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    // These member lists hold pointers into items, so they mean something only during this call.
    // Clearing them keeps their storage for the next view.
    transparent_.clear();
    outlines_.clear();
    opaque_.clear();
    for (const DrawItem& it : items) {
        if (!it.mesh || !it.material) continue;
        // A faded tint moves an item with an opaque material into the blended pass too.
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
        // Hulls are collected from the opaque list alone, so a faded outline item gets no hull.
        // They are drawn after all bodies, whose depth then hides all but the rim.
        if (s == ShaderKind::Outline) outlines_.push_back(it);
        if (s == ShaderKind::Outline && it->overlay) continue;  // the body below shows through
        DrawItemNow(*it, s == ShaderKind::Unlit ? 1 : 0, 0.f, nullptr);
    }
    // Highlight hulls: the mesh pushed out along its normals, back faces only, gently pulsing.
    if (!outlines_.empty()) {
        // With front faces culled, only the far side of the inflated mesh is left to show around
        // the body.
        glCullFace(GL_FRONT);
        float wave = std::sin(time_ * 5.f);
        for (const DrawItem* it : outlines_) {
            Color c = it->material->GetColor("_OutlineColor", Color(1.f, 0.88f, 0.3f, 1.f));
            // Brightness swings between 1 and 1 minus the pulse amount: at 0.25, a wave of 1 gives
            // 0.75 and a wave of -1 gives 1.
            float pulse = 1.f - it->material->GetFloat("_OutlinePulse", 0.25f) * (0.5f + 0.5f * wave);
            c = Color(Vector3(c) * pulse, 1.f);
            DrawItemNow(*it, 2, it->material->GetFloat("_OutlineWidth", 0.04f), &c);
        }
        glCullFace(GL_BACK);
    }
    if (!transparent_.empty()) {
        // Blending depends on what is already in the framebuffer, so the farthest item goes first.
        // The stable sort keeps items of equal depth in submission order, which avoids flicker.
        std::stable_sort(transparent_.begin(), transparent_.end(),
                         [](const DrawItem* a, const DrawItem* b) { return a->viewDepth > b->viewDepth; });
        glEnable(GL_BLEND);
        // Depth is still tested, so opaque surfaces hide these items, but not written, so they do
        // not cut each other out.
        glDepthMask(GL_FALSE);
        for (const DrawItem* it : transparent_) {
            const Material& m = *it->material;
            bool additive = m.Blend() == BlendMode::Additive;
            glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            // Fog must fade additive light to nothing, not add the fog colour.
            if (additive) glUniform3f(u_.fogColor, 0.f, 0.f, 0.f);
            int mode = m.Shader() == ShaderKind::Invisible ? 3 : (m.Shader() == ShaderKind::Unlit ? 1 : 0);
            DrawItemNow(*it, mode, 0.f, nullptr);
            // Puts the scene's fog colour back, since the next item may use normal blending.
            if (additive) glUniform3fv(u_.fogColor, 1, glm::value_ptr(fogColor_));
        }
        // Must be back on before the next frame: BeginFrame clears depth without setting the mask,
        // and the clear would do nothing.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);

    // Upscale to the screen: a reduced-resolution camera, or a target shown on screen.
    GpuTarget* source = scaled ? &scaled_ : (view.showTargetOnScreen ? target : nullptr);
    if (source) {
        // Only a target can ask for hard pixels; the reduced-resolution picture is copied with
        // point set to false.
        bool point = view.target && view.target->filter == TextureFilter::Point;
        CopyToScreen(source->texture, point, view.x, view.y, view.width, view.height);
    }
    // The scissor box belongs to this camera and must not clip whatever is drawn after it.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glViewport(0, 0, screenW_, screenH_);
}

}  // namespace gl

// Needs a current GL context. On failure it returns null with the reason in error, and the
// half-built backend is destroyed on the way out, while that context is still current.
std::unique_ptr<RenderBackend> MakeGlBackend(int msaaSamples, std::string& error) {
    auto b = std::make_unique<gl::GlBackend>(msaaSamples);
    if (!b->Init(error)) return nullptr;
    return b;
}

}  // namespace engine
