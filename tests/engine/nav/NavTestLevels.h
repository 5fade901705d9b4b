// Small levels made of boxes for the navigation tests, as the triangles the physics world would
// hand the navmesh builder.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace navtest {

struct Triangles {
    std::vector<engine::Vector3> vertices;
    std::vector<int> indices;

    // An axis-aligned box given by its centre and full size, all six faces facing out.
    void AddBox(const engine::Vector3& c, const engine::Vector3& size) {
        const engine::Vector3 h = size * 0.5f;
        const int base = static_cast<int>(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back(
                {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)});
        // Faces as corner quads (x-, x+, y-, y+, z-, z+), counter-clockwise seen from outside.
        const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (auto& q : quads) {
            for (int t : {q[0], q[1], q[2], q[0], q[2], q[3]})
                indices.push_back(base + t);
        }
    }
};

// Two 10 x 10 rooms side by side (x from -10 to 10), split at x = 0 by a wall with a 2 m door
// at z in [2, 4], plus a platform 3 m up in the far corner that nothing climbs to.
inline Triangles TwoRooms() {
    Triangles t;
    t.AddBox({0.f, -0.1f, 0.f}, {20.f, 0.2f, 10.f});
    t.AddBox({0.f, 1.5f, -1.5f}, {0.3f, 3.f, 7.f});  // z -5 .. 2
    t.AddBox({0.f, 1.5f, 4.5f}, {0.3f, 3.f, 1.f});   // z 4 .. 5
    t.AddBox({8.f, 1.5f, -3.f}, {3.f, 3.f, 3.f});    // the platform
    return t;
}

}  // namespace navtest
