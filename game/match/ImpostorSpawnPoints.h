// The impostors' spawn points of an online scene, handed out once each in random order. It
// stands in for the campaign monster spawner's spawn-point half until that spawner exists; the
// spawner's monster set-up is not here, so SetupImpostors only reports what it cannot do.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/match/MatchSeams.h"

namespace engine {
class World;
class Transform;
}  // namespace engine

namespace game {

class ImpostorSpawnPoints : public engine::Component, public IAISpawner {
public:
    static void Register(engine::World& world);

    std::uint8_t GetNextSpawnPoint() override;
    engine::Transform* GetImpostorSpawnPoint(std::uint8_t index) override;
    void SetupImpostors(const std::vector<engine::GameObject*>& monsters) override;
    const std::vector<engine::Ref<engine::Transform>>& SpawnPoints() const { return _spawnPoints; }

    // Scene value.
    std::vector<engine::Ref<engine::Transform>> _spawnPoints;

private:
    void Init();
    std::vector<int> _availableSpawnPoints;
    bool _init = false;
};

}  // namespace game
