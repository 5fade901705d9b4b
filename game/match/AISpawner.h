// The monster spawner of a play scene: it places the campaign's monsters on its monster spawn
// points and gives them the level's patrol points, and online it hands out the impostors' spawn
// points once each in random order. A scene has one; the match controller finds it.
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

class AISpawner : public engine::Component, public IAISpawner {
public:
    static void Register(engine::World& world);

    void Init();
    std::uint8_t GetNextSpawnPoint() override;
    engine::Transform* GetImpostorSpawnPoint(std::uint8_t index) override;
    // Puts each monster's agent at a random monster spawn point (with up to 1 m of random offset
    // on the ground) and gives it the patrol container.
    void SetupImpostors(const std::vector<engine::GameObject*>& monsters) override;

    const std::vector<engine::Ref<engine::Transform>>& SpawnPoints() const { return _spawnPoints; }
    const std::vector<engine::Ref<engine::Transform>>& PatrolPoints() const { return _patrolPoints; }

    void Awake() override;
    void Start() override { Init(); }
    void OnDestroy() override;

    // Scene values.
    std::vector<engine::Ref<engine::Transform>> _spawnPoints;  // the impostors' (online)
    engine::Ref<engine::Transform> SpawnPointContainer;         // children: the monsters' spawn points
    engine::Ref<engine::Transform> _patrolPointsContainer;

private:
    std::vector<int> _availableSpawnPoints;
    std::vector<engine::Ref<engine::Transform>> _patrolPoints;
    bool _init = false;
};

}  // namespace game
