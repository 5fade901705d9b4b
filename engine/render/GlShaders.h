// The GLSL of the GL backend: one surface program whose mode picks the look (lit, unlit, flat
// outline hull, see-through), shared by every material.
#pragma once

namespace engine::gl {

// Places a vertex in the world and hands the surface fragment stage its world position, normal,
// picture coordinates and light-space position. The inflate step comes after uModel, so its
// distance is in world units: uInflate 0.02 pushes a vertex out by 0.02 whether the model is
// scaled by 1 or by 10. That needs uNormalMat to give world-space normals. A zero-length normal
// has no defined direction and can spoil the position even when uInflate is 0. Both vShadow and
// gl_Position use the inflated point, so shadow lookups follow the surface as drawn. The attribute
// locations are a contract with the mesh's vertex layout.
inline constexpr const char* kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform float uInflate;
uniform mat4 uShadowMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
void main() {
    vec3 n = normalize(uNormalMat * aNormal);
    vec4 w = uModel * vec4(aPos, 1.0);
    w.xyz += n * uInflate;
    vWorld = w.xyz;
    vNormal = n;
    vUv = aUv;
    vShadow = uShadowMat * w;
    gl_Position = uViewProj * w;
}
)";

// Modes 0 and 3 share the lighting branch, and mode 3 then replaces its colour and alpha.
// World-laid pictures are projected along the normal's largest axis, with ties going to y first.
// Wrapped diffuse reaches zero at ndl -0.4 instead of 0: a surface edge-on to the light gets 0.4 /
// 1.4, about 0.29. Full shadow leaves a quarter of that and 80 percent of the ambient, but no
// highlight. Fog comes last, in every mode, and changes colour but not alpha. Its factor is the
// share of surface colour kept: with linear fog from 10 to 30, distance 15 keeps (30 - 15) / 20 =
// 0.75.
inline constexpr const char* kSurfaceFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform int uMode;  // 0 lit, 1 unlit, 2 flat colour (outline hull), 3 see-through
uniform vec4 uColor;
uniform vec4 uNewColor;
uniform vec3 uEmission;
uniform vec4 uTint;
uniform sampler2D uMainTex;
uniform float uWorldUV;
uniform float uRim;
uniform float uGloss;
uniform float uGroundShade;
uniform float uTime;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;  // start, end, density
uniform int uShadows;  // 1: the key light's depth picture is bound
uniform sampler2DShadow uShadowMap;
uniform sampler2D uDetailTex;
uniform float uDetailScale;  // world units per detail picture; 0 for none
uniform vec2 uScroll;          // picture widths per second (screens whose text runs)
uniform float uEmissionFromTex;  // 1: the glow shows the picture (a screen's lines), 0: flat
uniform vec2 uShadowTexel;
out vec4 oColor;

// How much of the key light reaches this point: four filtered looks around it soften the edge
// (each look already blends its 2x2 texels), and outside the picture everything is lit.
float KeyLight(float ndl) {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Surfaces turned from the light need more bias, or they shadow themselves in stripes.
    float bias = mix(0.0025, 0.0008, clamp(ndl, 0.0, 1.0));
    float z = p.z - bias;
    vec2 o = uShadowTexel * 0.75;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), z)) + texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), z)) +
              texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), z)) + texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), z));
    return s * 0.25;
}

float FogFactor(float d) {
    if (uFogMode == 1) return clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    if (uFogMode == 2) return clamp(exp(-uFogParams.z * d), 0.0, 1.0);
    if (uFogMode == 3) { float k = uFogParams.z * d; return clamp(exp(-k * k), 0.0, 1.0); }
    return 1.0;
}

void main() {
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    vec2 uv = vUv;
    if (uWorldUV > 0.0) {
        // Floors and walls tile in world units, whatever their scale.
        vec3 a = abs(N);
        uv = (a.y >= a.x && a.y >= a.z) ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        uv /= uWorldUV;
    }
    uv += uScroll * uTime;
    vec4 tex = texture(uMainTex, uv);
    vec4 base = uColor * uNewColor * tex * uTint;
    vec3 emission = uEmission * mix(vec3(1.0), tex.rgb, uEmissionFromTex);
    if (uDetailScale > 0.0) {
        // Plates, gratings and trims laid in world units: the floor's and the wall's own picture.
        vec3 a = abs(N);
        vec2 w = (a.y >= a.x && a.y >= a.z) ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        base.rgb *= texture(uDetailTex, w / uDetailScale).rgb;
    }
    vec3 V = normalize(uCameraPos - vWorld);
    float facing = max(dot(N, V), 0.0);
    vec3 col;
    float alpha = base.a;
    if (uMode == 1) {
        col = base.rgb + emission;
    } else if (uMode == 2) {
        col = uColor.rgb;
        alpha = uColor.a;
    } else {
        vec3 L = -normalize(uLightDir);
        float ndl = dot(N, L);
        // Wrapped diffuse keeps the shadow side readable on a small screen.
        float wrap = clamp((ndl + 0.4) / 1.4, 0.0, 1.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, N.y * 0.5 + 0.5);
        float lit = KeyLight(ndl);
        // The shadowed side keeps a little of the light so it never goes flat black; a touch
        // of the sky's light goes too, or the station's bright ambient washes the shadow out.
        wrap *= mix(0.25, 1.0, lit);
        ambient *= mix(0.8, 1.0, lit);
        vec3 H = normalize(L + V);
        float specular = pow(max(dot(N, H), 0.0), mix(8.0, 72.0, uGloss)) * uGloss * 0.45 * step(0.0, ndl) * lit;
        float rim = pow(1.0 - facing, 3.0) * uRim;
        // Walls and bodies darken toward the floor, which grounds them without real shadows.
        float ground = mix(1.0 - uGroundShade, 1.0, smoothstep(0.0, 1.4, vWorld.y)) ;
        ground = mix(1.0, ground, 1.0 - abs(N.y));
        col = base.rgb * (ambient + uLightColor * wrap) * ground + uLightColor * specular + rim * mix(vec3(1.0), base.rgb, 0.4) * 0.7 + emission;
        if (uMode == 3) {
            // See-through with a glowing edge; bands of light drift up the body so a still
            // invisible crewmate still reads as shimmering air.
            float edge = pow(1.0 - facing, 2.0);
            float shimmer = 0.5 + 0.5 * sin(vWorld.y * 11.0 + vWorld.x * 3.0 - uTime * 6.0);
            alpha = clamp(base.a + edge * uRim * 0.45 + shimmer * base.a * 0.6, 0.0, 1.0);
            col = base.rgb * 0.5 + emission * (edge * uRim + shimmer * 0.35);
        }
    }
    col = mix(uFogColor, col, FogFactor(length(uCameraPos - vWorld)));
    oColor = vec4(col, alpha);
}
)";

// The key light's depth picture: only positions, no colour.
inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// The body is empty because the GPU writes each fragment's depth from gl_Position by itself; with
// no output declared, the pass needs no colour. With the default depth range, a clip-space z/w of
// 0.2 is stored as 0.6, the same 0.5 scale and offset KeyLight applies before comparing. The two
// agree only if this pass and uShadowMat use the same light matrix.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Copies a texture over the viewport (upscaling a reduced-resolution view to the screen); works
// into multisampled framebuffers, where a framebuffer blit does not.
inline constexpr const char* kCopyVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The vertex stage makes one oversized triangle from three vertices and no buffers. Its corners
// carry coordinates (0,0), (2,0) and (0,2), and clipping leaves exactly 0 to 1 across the
// viewport, with no diagonal seam. Alpha is forced to 1 so that whatever see-through surfaces left
// in the source's alpha does not reach the destination. How smooth an enlarged picture looks
// depends on the filter set for uTex, since this takes a single sample.
inline constexpr const char* kCopyFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vec4(texture(uTex, vUv).rgb, 1.0); }
)";

}  // namespace engine::gl
