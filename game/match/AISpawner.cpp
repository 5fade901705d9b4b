/*
 * Hands out impostor spawn points by index and places the campaign's monsters, two jobs that share
 * only the random generator. For impostors it keeps a list of unused indices, filled once by Init,
 * and GetNextSpawnPoint draws from it; the index is turned back into a transform by
 * GetImpostorSpawnPoint. For monsters SetupImpostors reads the children of its own container on
 * each call and needs no Init. The spawner is reachable through the registry as IAISpawner from
 * Awake until it is destroyed.
 */
#include "game/match/AISpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/match/CampaignProviders.h"

namespace game {

void AISpawner::Register(engine::World& world) {
    world.Types()
        .Register<AISpawner>("AISpawner")
        .Field("_spawnPoints", &AISpawner::_spawnPoints)
        .Field("SpawnPointContainer", &AISpawner::SpawnPointContainer)
        .Field("_patrolPointsContainer", &AISpawner::_patrolPointsContainer);
}

void AISpawner::Awake() {
    GetWorld().Registry().Set<IAISpawner>(this);
}

void AISpawner::OnDestroy() {
    GetWorld().Registry().Clear<IAISpawner>(this);
}

// Runs once, from Start or from the first draw, whichever comes first. A second fill would put
// points already handed out back into the list.
void AISpawner::Init() {
    if (_init) return;
    _init = true;
    _availableSpawnPoints.clear();
    for (std::size_t i = 0; i < _spawnPoints.size(); ++i)
        _availableSpawnPoints.push_back(static_cast<int>(i));
    _patrolPoints.clear();
    if (engine::Transform* container = _patrolPointsContainer.Get())
        for (engine::Transform* child : container->Children()) _patrolPoints.emplace_back(child);
}

std::uint8_t AISpawner::GetNextSpawnPoint() {
    Init();
    if (_availableSpawnPoints.empty()) {
        // More impostors than points: they share one, chosen at random.
        int count = static_cast<int>(_spawnPoints.size());
        return static_cast<std::uint8_t>(count > 0 ? GetWorld().Random().Range(0, count) : 0);
    }
    // Draws without repeats. With three points the list is 0, 1, 2; slot 1 gives index 1 and
    // leaves 0, 2, so slot 1 next gives index 2. With no points at all the result is 0, for which
    // GetImpostorSpawnPoint returns null.
    int slot = GetWorld().Random().Range(0, static_cast<int>(_availableSpawnPoints.size()));
    int index = _availableSpawnPoints[static_cast<std::size_t>(slot)];
    _availableSpawnPoints.erase(_availableSpawnPoints.begin() + slot);
    return static_cast<std::uint8_t>(index);
}

engine::Transform* AISpawner::GetImpostorSpawnPoint(std::uint8_t index) {
    return index < _spawnPoints.size() ? _spawnPoints[index].Get() : nullptr;
}

void AISpawner::SetupImpostors(const std::vector<engine::GameObject*>& monsters) {
    engine::World& world = GetWorld();
    std::vector<engine::Transform*> points;
    if (engine::Transform* container = SpawnPointContainer.Get())
        for (engine::Transform* child : container->Children()) points.push_back(child);
    if (points.empty() && !monsters.empty())
        world.Logger().Warning("The monster spawner has no monster spawn points; the monsters stay where they were made");
    for (engine::GameObject* monster : monsters) {
        if (!monster) continue;
        if (!points.empty()) {
            // Points are not used up here, so two monsters may draw the same one; the random shift
            // makes an exact overlap unlikely. Each axis shifts on its own: a point at x 4, z 7
            // gives x from 3 to 5 and z from 6 to 8, at the same height.
            engine::Transform* point = points[static_cast<std::size_t>(world.Random().Range(0, static_cast<int>(points.size())))];
            engine::Vector3 at = point->Position();
            at.x += world.Random().Range(-1.f, 1.f);
            at.z += world.Random().Range(-1.f, 1.f);
            if (auto* agent = monster->GetComponent<engine::NavMeshAgent>(); agent && agent->Enabled())
                agent->Warp(at);
            else
                monster->GetTransform().SetPosition(at);
        }
        // ICampaignMonster is not a component type, so every component is fetched and tested by
        // cast. This runs even when there were no points to move to.
        std::vector<engine::Component*> components;
        monster->GetComponents<engine::Component>(components);
        for (engine::Component* c : components)
            if (auto* m = dynamic_cast<ICampaignMonster*>(c)) m->SetPatrolPointsContainer(_patrolPointsContainer.Get());
    }
}

}  // namespace game
