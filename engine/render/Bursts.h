// One-off bursts of sparks for the moments of a match: a kill, a sabotage, a finished task. A
// burst is its own object that plays once and removes itself when its last spark has faded; its
// material ("SparkBurst") is drawn only with the effects setting.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class ParticleSystem;
class World;

struct BurstStyle {
    int count = 24;
    float speed = 2.5f;
    float lifetime = 0.7f;
    float size = 0.12f;
    float endSize = 0.02f;
    float gravity = 3.f;
    float spread = 1.f;
    Color start{1.f};
    Color end{1.f, 1.f, 1.f, 0.f};
};

namespace bursts {
BurstStyle Kill();      // dark red drops that fall
BurstStyle Sabotage();  // orange sparks thrown up from a lamp
BurstStyle TaskDone();  // green motes that rise and linger
}  // namespace bursts

// Null in a world that draws nothing.
ParticleSystem* SpawnBurst(World& world, const Vector3& at, const BurstStyle& style);

}  // namespace engine
