/*
 * Implements the engine's rotation, angle, easing and colour helpers as free functions without
 * shared state. Euler and ToEuler are a pair and must keep the same axis order, because ToEuler
 * picks its angles from fixed cells of the matrix that Euler's product yields.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace engine {

Quaternion Euler(const Vector3& d) {
    Quaternion qy = glm::angleAxis(d.y * kDegToRad, Vector3{0, 1, 0});
    Quaternion qx = glm::angleAxis(d.x * kDegToRad, Vector3{1, 0, 0});
    Quaternion qz = glm::angleAxis(d.z * kDegToRad, Vector3{0, 0, 1});
    // The rightmost factor acts on a vector first, hence z, then x, then y.
    return qy * qx * qz;
}

static float Positive360(float degrees) {
    float a = std::fmod(degrees, 360.f);
    // fmod keeps the sign, so -90 stays -90 and becomes 270 here. A tiny negative value can round
    // to exactly 360 in the addition, which the next line folds to 0.
    if (a < 0.f) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    return a;
}

Vector3 ToEuler(const Quaternion& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row]. For R = Ry * Rx * Rz, row 1 col 2 is -sin(x).
    float m12 = m[2][1];
    float x, y, z;
    // Within about 0.26 degrees of vertical both arguments of each atan2 near zero and the angles
    // turn to noise, so the other branch takes over.
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-std::clamp(m12, -1.f, 1.f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll and yaw share an axis, keep it all in yaw.
        x = m12 < 0 ? 1.5707963f : -1.5707963f;
        // Only the combined turn can be recovered: Euler(90, 30, 10) comes back as pitch 90, yaw
        // 20, roll 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {Positive360(x * kRadToDeg), Positive360(y * kRadToDeg), Positive360(z * kRadToDeg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    float len = glm::length(axis);
    if (len < 1e-8f) return Quaternion{1, 0, 0, 0};
    return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    float len = glm::length(forward);
    if (len < 1e-8f) return Quaternion{1, 0, 0, 0};
    Vector3 f = forward / len;
    // Up cross forward gives right in this convention: +Y cross +Z is +X. Swapping the operands
    // would mirror the basis.
    Vector3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any right that is perpendicular.
        r = glm::cross(std::fabs(f.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 0, 1}, f);
        r = glm::cross(f, r);
        r = glm::cross(r, f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float WrapAngle(float degrees) {
    // fmod leaves a value strictly between -360 and 360, so one correction is enough: 270 becomes
    // -90, and -180 becomes 180.
    float a = std::fmod(degrees, 360.f);
    if (a <= -180.f) a += 360.f;
    if (a > 180.f) a -= 360.f;
    return a;
}

// From 350 to 10 the raw difference is -340, which wraps to 20.
float DeltaAngle(float from, float to) { return WrapAngle(to - from); }

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = glm::length(d);
    // The tiny-length test prevents a division by zero when maxDistance is negative and the points
    // coincide.
    if (len <= maxDistance || len < 1e-9f) return target;
    return current + d / len * maxDistance;
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }

// A critically damped spring step. The caller must keep velocity between calls, since it carries
// the motion from one step to the next.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    // Polynomial approximation of e^-x, cheaper than the real exponential.
    float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float result = target + (change + temp) * exp;
    // Both sides agree when the step has passed the target, or landed on it from above; snapping
    // and clearing the velocity prevents oscillation.
    if ((target - current > 0.f) == (result > target)) {
        result = target;
        velocity = 0.f;
    }
    return result;
}

bool ParseHexColor(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha starts at 255, so six digits give an opaque colour: "#ff8000" yields the bytes 255,
    // 128, 0, 255. The output is written only after every digit has parsed.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1 + i * 2 + k])));
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            byte = byte * 16 + static_cast<unsigned>(digit);
        }
        v[i] = byte;
    }
    out = Color{v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}

}  // namespace engine
