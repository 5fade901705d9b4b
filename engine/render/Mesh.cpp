/*
 * Builds named meshes from code. A table pairs each name with a recipe that feeds shapes to a
 * builder, which moves every vertex through the current transform, settles each triangle's winding
 * and counts its indices into the last submesh. A recipe therefore opens a submesh before the
 * parts meant for the next material slot, and sets a transform before the parts it should move.
 * Finishing computes the bounds, stamps an id and yields an immutable shared mesh. The library
 * keeps results by name, so repeated requests share one mesh.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// The first id handed out is 1, so 0 remains the mark of a mesh that was never finished. The
// atomic keeps ids distinct when several threads build.
std::uint64_t NextMeshId() {
    // Ids only have to be unique within the process so backends can key their caches.
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

// Collects geometry into the current submesh; triangles are turned so their winding agrees
// with their vertex normals (outward), which the backend's face culling relies on.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name) { mesh_.name = std::move(name); }

    // Starts a submesh at the current end of the index list. A last submesh that is still empty is
    // reused, so calling twice in a row adds no slot without triangles.
    void BeginSubmesh() {
        if (!mesh_.submeshes.empty() && mesh_.submeshes.back().indexCount == 0) return;
        mesh_.submeshes.push_back({static_cast<std::uint32_t>(mesh_.indices.size()), 0});
    }
    // Stores the vertex in mesh space and returns its index for Triangle. The point has w = 1 and
    // picks up translation, the normal w = 0 and does not. Scaling changes a normal's length,
    // hence the normalize; a zero normal would become NaN.
    std::uint32_t Vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        Vector3 wp = Vector3(xf_ * Vector4(p, 1.f));
        Vector3 wn = glm::normalize(Vector3(normalXf_ * Vector4(n, 0.f)));
        mesh_.vertices.push_back({wp, wn, uv});
        return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
    }
    // Accepts the corners in either winding: a negative dot product means the face points against
    // its normals, and swapping b and c turns it round.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (mesh_.submeshes.empty()) BeginSubmesh();
        const auto& va = mesh_.vertices[a];
        const auto& vb = mesh_.vertices[b];
        const auto& vc = mesh_.vertices[c];
        Vector3 geo = glm::cross(vb.position - va.position, vc.position - va.position);
        Vector3 avg = va.normal + vb.normal + vc.normal;
        if (glm::dot(geo, avg) < 0.f) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
        mesh_.submeshes.back().indexCount += 3;
    }
    // The corners must run round the outline, since a-c is the shared diagonal.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Everything added next goes through this transform (until the next call).
    void SetTransform(const Matrix4& m) {
        xf_ = m;
        // The inverse transpose keeps normals perpendicular under uneven scale, such as the cap's
        // 0.75 in y. The matrix must be invertible, so no scale factor may be 0.
        normalXf_ = glm::transpose(glm::inverse(m));
    }
    void ResetTransform() { SetTransform(Matrix4(1.f)); }

    // Revolves a profile of (radius, height) points about Y. The profile's normals point to the
    // right of its direction of travel (outward for a profile that climbs the outside).
    void Lathe(const std::vector<Vector2>& profile, int segments) {
        size_t n = profile.size();
        if (n < 2) return;
        std::uint32_t base = static_cast<std::uint32_t>(mesh_.vertices.size());
        for (size_t i = 0; i < n; ++i) {
            // The direction at a point runs from its previous to its next neighbour, which shades
            // the profile smoothly; the end points use their one neighbour. A hard edge needs
            // separate Lathe or Disc calls, so that vertices are not shared.
            Vector2 prev = profile[i == 0 ? 0 : i - 1], next = profile[i + 1 < n ? i + 1 : n - 1];
            Vector2 t = next - prev;
            // Climbing straight up, t = (0, 1) gives the normal (1, 0), away from the axis.
            // Coincident neighbours have no direction and fall back to straight up.
            Vector2 pn = glm::length(t) > 1e-6f ? glm::normalize(Vector2(t.y, -t.x)) : Vector2(0.f, 1.f);
            // The ring repeats its first position at s == segments, so that u can reach 1 there
            // instead of wrapping back to 0 within the last face.
            for (int s = 0; s <= segments; ++s) {
                float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(segments);
                float ca = std::cos(a), sa = std::sin(a);
                Vector3 p{profile[i].x * ca, profile[i].y, profile[i].x * sa};
                Vector3 nn{pn.x * ca, pn.y, pn.x * sa};
                Vertex(p, nn,
                       {static_cast<float>(s) / static_cast<float>(segments),
                        static_cast<float>(i) / static_cast<float>(n - 1)});
            }
        }
        std::uint32_t ring = static_cast<std::uint32_t>(segments + 1);
        for (size_t i = 0; i + 1 < n; ++i)
            for (int s = 0; s < segments; ++s) {
                // Corners a and b lie on ring i, d and c above them on ring i + 1. Where a ring
                // has shrunk to the axis two corners coincide, so only the triangle that still has
                // area is added.
                std::uint32_t a = base + static_cast<std::uint32_t>(i) * ring + static_cast<std::uint32_t>(s);
                std::uint32_t b = a + 1, c = a + ring + 1, d = a + ring;
                if (profile[i].x < 1e-5f)
                    Triangle(a, c, d);
                else if (profile[i + 1].x < 1e-5f)
                    Triangle(a, b, c);
                else
                    Quad(a, b, c, d);
            }
    }
    // A flat disc at height y facing up (or down).
    void Disc(float radius, float y, bool up, int segments) {
        // The disc has its own vertices with a flat normal, so a cap meets the side wall in a
        // sharp edge. Triangle turns the same fan to face up or down.
        Vector3 n{0.f, up ? 1.f : -1.f, 0.f};
        std::uint32_t c = Vertex({0.f, y, 0.f}, n, {0.5f, 0.5f});
        std::uint32_t first = static_cast<std::uint32_t>(mesh_.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vertex({radius * std::cos(a), y, radius * std::sin(a)}, n,
                   {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int s = 0; s < segments; ++s)
            Triangle(c, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s) + 1);
    }
    void Box(const Vector3& half) {
        const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const Vector3& n : normals) {
            // Any axis not parallel to n will do for u; a parallel one would make the cross
            // product zero.
            Vector3 u = std::abs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
            Vector3 v = glm::cross(n, u);
            std::uint32_t q[4];
            const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                // For n = (1, 0, 0), u is +Y and v is +Z, so corner 0 is (1, -1, -1) * half. Each
                // face has its own four vertices to keep its normal flat.
                Vector3 p = (n + u * su[k] + v * sv[k]) * half;
                q[k] = Vertex(p, n, {0.5f + 0.5f * su[k], 0.5f + 0.5f * sv[k]});
            }
            Quad(q[0], q[1], q[2], q[3]);
        }
    }
    // Latitudes are in degrees and run from south to north, so that Lathe's normals point outward.
    // A partial range leaves the cut open: 0 to 90 is a dome without a floor.
    void Sphere(float radius, int segments, int rings, float fromLat = -90.f, float toLat = 90.f) {
        std::vector<Vector2> profile;
        for (int r = 0; r <= rings; ++r) {
            float lat = (fromLat + (toLat - fromLat) * static_cast<float>(r) / static_cast<float>(rings)) *
                        kPi / 180.f;
            profile.push_back({radius * std::cos(lat), radius * std::sin(lat)});
        }
        // The cosine of 90 degrees is not exactly 0 in floats; this puts the pole on the axis.
        if (std::abs(fromLat + 90.f) < 1e-3f) profile.front().x = 0.f;
        if (std::abs(toLat - 90.f) < 1e-3f) profile.back().x = 0.f;
        Lathe(profile, segments);
    }
    void Cylinder(float radius, float y0, float y1, int segments, bool caps = true) {
        Lathe({{radius, y0}, {radius, y1}}, segments);
        if (caps) {
            Disc(radius, y1, true, segments);
            Disc(radius, y0, false, segments);
        }
    }
    void Cone(float radius, float y0, float y1, int segments) {
        Lathe({{radius, y0}, {0.f, y1}}, segments);
        Disc(radius, y0, false, segments);
    }
    // The profile repeats its first point at i == sides to close the tube. The ring radius must
    // exceed the tube radius, or the profile would cross the axis.
    void Torus(float ring, float tube, int segments, int sides) {
        std::vector<Vector2> profile;
        for (int i = 0; i <= sides; ++i) {
            // Counter-clockwise round the tube so the lathe's normals point away from its centre line.
            float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            profile.push_back({ring + tube * std::cos(a), tube * std::sin(a)});
        }
        Lathe(profile, segments);
    }

    // Guarantees at least one submesh and drops a trailing one that got no triangles. The mesh is
    // moved out, so the builder is spent afterwards.
    MeshPtr Finish() {
        if (mesh_.submeshes.empty()) BeginSubmesh();
        if (mesh_.submeshes.back().indexCount == 0 && mesh_.submeshes.size() > 1) mesh_.submeshes.pop_back();
        mesh_.ComputeBounds();
        mesh_.id = NextMeshId();
        return std::make_shared<const Mesh>(std::move(mesh_));
    }

private:
    Mesh mesh_;
    Matrix4 xf_{1.f};
    Matrix4 normalXf_{1.f};
};

// Applies scale first, then rotation, then translation, so p is where the part's own origin ends
// up.
Matrix4 At(const Vector3& p, const Vector3& euler = Vector3{0.f}, const Vector3& s = Vector3{1.f}) {
    Matrix4 m = glm::translate(Matrix4(1.f), p);
    m *= glm::mat4_cast(Euler(euler));
    return glm::scale(m, s);
}

using Build = std::function<void(MeshBuilder&)>;

// The table is built on first use. Its order is the order of PrimitiveMeshNames, so hats stay at
// the end.
const std::vector<std::pair<std::string, Build>>& Builders() {
    static const std::vector<std::pair<std::string, Build>> builders = {
        {"Box",
         [](MeshBuilder& b) {
             b.Box({0.5f, 0.5f, 0.5f});
         }},
        {"Sphere", [](MeshBuilder& b) { b.Sphere(0.5f, 32, 16); }},
        {"Capsule",
         [](MeshBuilder& b) {
             // Two quarter arcs centred at y = -0.5 and 0.5. Both include their equator point, and
             // Lathe joins (0.5, -0.5) to (0.5, 0.5) as the straight wall.
             std::vector<Vector2> profile;
             for (int r = 0; r <= 8; ++r) {
                 float lat = (-90.f + 90.f * static_cast<float>(r) / 8.f) * kPi / 180.f;
                 profile.push_back({0.5f * std::cos(lat), -0.5f + 0.5f * std::sin(lat)});
             }
             for (int r = 0; r <= 8; ++r) {
                 float lat = (90.f * static_cast<float>(r) / 8.f) * kPi / 180.f;
                 profile.push_back({0.5f * std::cos(lat), 0.5f + 0.5f * std::sin(lat)});
             }
             profile.front().x = profile.back().x = 0.f;
             b.Lathe(profile, 32);
         }},
        {"Cylinder", [](MeshBuilder& b) { b.Cylinder(0.5f, -1.f, 1.f, 32); }},
        {"Cone", [](MeshBuilder& b) { b.Cone(0.5f, -0.5f, 0.5f, 32); }},
        {"Plane",
         [](MeshBuilder& b) {
             // 10 x 10 in cells of one unit so per-vertex effects stay smooth.
             const int n = 10;
             std::vector<std::uint32_t> v;
             for (int z = 0; z <= n; ++z)
                 for (int x = 0; x <= n; ++x)
                     v.push_back(b.Vertex({static_cast<float>(x) - 5.f, 0.f, static_cast<float>(z) - 5.f},
                                          {0, 1, 0}, {static_cast<float>(x) / n, static_cast<float>(z) / n}));
             for (int z = 0; z < n; ++z)
                 for (int x = 0; x < n; ++x) {
                     // Rows hold n + 1 = 11 vertices: cell x = 2, z = 1 starts at 13, and its far
                     // corners are 25 and 24.
                     std::uint32_t a = v[static_cast<size_t>(z * (n + 1) + x)];
                     b.Quad(a, a + 1, a + n + 2, a + n + 1);
                 }
         }},
        {"Quad",
         [](MeshBuilder& b) {
             Vector3 n{0, 0, -1};
             auto a = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
             auto c = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
             auto d = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
             auto e = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
             // This order alone would face +Z; Triangle sees the -Z normals and flips both halves.
             b.Quad(a, c, d, e);
         }},
        {"Disc", [](MeshBuilder& b) { b.Disc(0.5f, 0.f, true, 32); }},
        // Hats: slot 0 is the hat, slot 1 its trim (band, rim, jewels, pompom).
        {"TopHat",
         [](MeshBuilder& b) {
             b.Cylinder(0.78f, 0.f, 0.06f, 32);
             b.Lathe({{0.42f, 0.06f}, {0.46f, 0.85f}}, 32);
             b.Disc(0.46f, 0.85f, true, 32);
             b.BeginSubmesh();
             // The hat's wall is about 0.429 wide at y = 0.24, so a band of radius 0.445 stays
             // outside it. The hat fills the band, which needs no caps.
             b.Cylinder(0.445f, 0.06f, 0.24f, 32, false);
         }},
        {"Cap",
         [](MeshBuilder& b) {
             b.SetTransform(At({0.f, 0.f, 0.f}, {0, 0, 0}, {1.f, 0.75f, 1.f}));
             b.Sphere(0.52f, 32, 10, 0.f, 90.f);
             b.Disc(0.52f, 0.f, false, 32);
             b.BeginSubmesh();
             // Replaces the dome's squash rather than adding to it, as each SetTransform starts
             // afresh.
             b.SetTransform(At({0.f, 0.03f, 0.55f}, {-8.f, 0.f, 0.f}, {1.15f, 1.f, 0.9f}));
             b.Cylinder(0.32f, -0.025f, 0.025f, 24);
             b.SetTransform(At({0.f, 0.4f, 0.f}));
             b.Sphere(0.06f, 12, 6);
         }},
        {"Crown",
         [](MeshBuilder& b) {
             b.Lathe({{0.46f, 0.f}, {0.5f, 0.32f}}, 40);
             // Running the profile downward turns the normals toward the axis, which makes this
             // the inner wall.
             b.Lathe({{0.44f, 0.32f}, {0.42f, 0.f}}, 40);
             for (int i = 0; i < 6; ++i) {
                 float a = 2.f * kPi * static_cast<float>(i) / 6.f;
                 b.SetTransform(At({0.47f * std::cos(a), 0.3f, 0.47f * std::sin(a)}));
                 b.Cone(0.1f, 0.f, 0.28f, 12);
             }
             b.BeginSubmesh();
             for (int i = 0; i < 6; ++i) {
                 // The half step puts the jewels at 30, 90, ... degrees, between the points at 0,
                 // 60, ...
                 float a = 2.f * kPi * (static_cast<float>(i) + 0.5f) / 6.f;
                 b.SetTransform(At({0.5f * std::cos(a), 0.16f, 0.5f * std::sin(a)}));
                 b.Sphere(0.06f, 12, 6);
             }
         }},
        {"Beanie",
         [](MeshBuilder& b) {
             b.SetTransform(At({0.f, 0.12f, 0.f}, {0, 0, 0}, {1.f, 0.95f, 1.f}));
             b.Sphere(0.52f, 32, 10, 0.f, 90.f);
             b.BeginSubmesh();
             // Without this the band would inherit the dome's lift and squash.
             b.ResetTransform();
             b.Cylinder(0.545f, -0.02f, 0.2f, 32, false);
             b.SetTransform(At({0.f, 0.66f, 0.f}));
             b.Sphere(0.14f, 16, 8);
         }},
        {"Horns",
         [](MeshBuilder& b) {
             for (int side = -1; side <= 1; side += 2) {
                 // The sign mirrors both the x offset and the tilt, so one set of numbers serves
                 // both horns.
                 float s = static_cast<float>(side);
                 // Three tapering segments curling outward and up.
                 b.SetTransform(At({0.3f * s, -0.05f, 0.f}, {0.f, 0.f, -35.f * s}));
                 b.Lathe({{0.14f, 0.f}, {0.11f, 0.22f}}, 16);
                 b.SetTransform(At({0.3f * s + 0.13f * s, 0.13f, 0.f}, {0.f, 0.f, -12.f * s}));
                 b.Lathe({{0.115f, 0.f}, {0.08f, 0.2f}}, 16);
                 b.SetTransform(At({0.3f * s + 0.17f * s, 0.32f, 0.f}, {0.f, 0.f, 15.f * s}));
                 b.Cone(0.085f, 0.f, 0.22f, 16);
             }
         }},
        {"PartyHat",
         [](MeshBuilder& b) {
             b.Cone(0.36f, 0.f, 0.85f, 32);
             b.BeginSubmesh();
             b.SetTransform(At({0.f, 0.86f, 0.f}));
             b.Sphere(0.09f, 12, 6);
         }},
        {"Halo",
         [](MeshBuilder& b) {
             b.SetTransform(At({0.f, 0.32f, 0.f}));
             b.Torus(0.4f, 0.05f, 40, 10);
         }},
        {"Antenna",
         [](MeshBuilder& b) {
             b.Cylinder(0.03f, 0.f, 0.55f, 10);
             b.BeginSubmesh();
             b.SetTransform(At({0.f, 0.6f, 0.f}));
             // The ball spans y = 0.5 to 0.7 and so covers the rod's end at 0.55.
             b.Sphere(0.1f, 16, 8);
         }},
    };
    return builders;
}

}  // namespace

// Half sizes about the middle of the box: corners at -0.5 and 0.5 give centre 0 and extents 0.5.
// Without vertices the old bounds stay.
void Mesh::ComputeBounds() {
    if (vertices.empty()) return;
    Vector3 lo = vertices[0].position, hi = lo;
    for (auto& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    boundsCenter = (lo + hi) * 0.5f;
    boundsExtents = (hi - lo) * 0.5f;
}

// Each call builds a new mesh with a new id; go through MeshLibrary::Get to share one.
MeshPtr BuildPrimitiveMesh(std::string_view name) {
    for (auto& [n, build] : Builders())
        if (n == name) {
            MeshBuilder b{n};
            build(b);
            return b.Finish();
        }
    return nullptr;
}

const std::vector<std::string>& PrimitiveMeshNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (auto& [n, build] : Builders())
            out.push_back(n);
        return out;
    }();
    return names;
}

// A separate list from Builders(): a new hat goes into both with the same spelling, and at the end
// here, because inserting it earlier renumbers the hats after it.
const std::vector<std::string>& HatMeshNames() {
    static const std::vector<std::string> names = {"TopHat", "Cap",      "Crown", "Beanie",
                                                   "Horns",  "PartyHat", "Halo",  "Antenna"};
    return names;
}

MeshPtr MeshLibrary::Get(std::string_view name) {
    if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
    MeshPtr m = BuildPrimitiveMesh(name);
    // Unknown names are not remembered, so a mesh added later under that name is found. One added
    // under a primitive's name takes its place.
    if (m) meshes_.emplace(std::string(name), m);
    return m;
}

}  // namespace engine
