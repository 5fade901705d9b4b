// Vector, rotation and colour types shared by the engine and the game, with the handful of
// helpers the game needs on top of glm (Euler angles in degrees, Y up, +Z forward, +X right).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in [0, 1]

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

inline Vector3 Forward() { return {0.f, 0.f, 1.f}; }
inline Vector3 Up() { return {0.f, 1.f, 0.f}; }
inline Vector3 Right() { return {1.f, 0.f, 0.f}; }

// Rotation from Euler angles in degrees, applied z first, then x, then y (yaw last), so that a
// yaw of 90 turns +Z forward into +X and a positive pitch tilts forward down.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
// The inverse of Euler: angles in degrees, each in [0, 360).
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Up());

// Angle in degrees folded into (-180, 180].
float WrapAngle(float degrees);
// Shortest signed difference from `from` to `to` in degrees.
float DeltaAngle(float from, float to);
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
float Clamp01(float v);
float InverseLerp(float a, float b, float v);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

// Parses "#rrggbb" or "#rrggbbaa"; false when the text is not such a colour.
bool ParseHexColor(const char* text, Color& out);

}  // namespace engine
