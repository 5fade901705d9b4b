/*
 * Hands out indices into a list of impostor spawn points in random order, each once, and turns an
 * index back into its transform. The pool of free indices is filled on the first request, and
 * repeats start only when it is empty.
 */
#include "game/match/ImpostorSpawnPoints.h"

#include "engine/core/World.h"

namespace game {

void ImpostorSpawnPoints::Register(engine::World& world) {
    world.Types()
        .Register<ImpostorSpawnPoints>("ImpostorSpawnPoints")
        .Field("_spawnPoints", &ImpostorSpawnPoints::_spawnPoints);
}

void ImpostorSpawnPoints::Init() {
    // Filled once only; filling again would hand out used points a second time.
    if (_init) return;
    _init = true;
    _availableSpawnPoints.clear();
    for (std::size_t i = 0; i < _spawnPoints.size(); ++i)
        _availableSpawnPoints.push_back(static_cast<int>(i));
}

std::uint8_t ImpostorSpawnPoints::GetNextSpawnPoint() {
    Init();
    if (_availableSpawnPoints.empty()) {
        // More impostors than points: they share one, chosen at random.
        int count = static_cast<int>(_spawnPoints.size());
        // With no points at all the answer is 0, for which GetImpostorSpawnPoint returns null.
        return static_cast<std::uint8_t>(count > 0 ? GetWorld().Random().Range(0, count) : 0);
    }
    int slot = GetWorld().Random().Range(0, static_cast<int>(_availableSpawnPoints.size()));
    int index = _availableSpawnPoints[static_cast<std::size_t>(slot)];
    // Removing the entry is what keeps a point from being drawn twice.
    _availableSpawnPoints.erase(_availableSpawnPoints.begin() + slot);
    return static_cast<std::uint8_t>(index);
}

engine::Transform* ImpostorSpawnPoints::GetImpostorSpawnPoint(std::uint8_t index) {
    return index < _spawnPoints.size() ? _spawnPoints[index].Get() : nullptr;
}

void ImpostorSpawnPoints::SetupImpostors(const std::vector<engine::GameObject*>& monsters) {
    if (!monsters.empty())
        GetWorld().Logger().Warning(
            "Campaign monsters need the monster spawner; they stay where they were made");
}

}  // namespace game
