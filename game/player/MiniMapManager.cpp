/*
 * Switches the scene's minimap between corner and full screen and keeps the map canvas and the
 * mouse cursor in step with it. Awake enters the component in the world's registry, where Instance
 * finds it, and a second one destroys itself. LateUpdate turns a key press into Open with the
 * opposite of the current state. The open state is read from the map itself each time, so no copy
 * of it is kept here.
 */
#include "game/player/MiniMapManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/TouchKit.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchSeams.h"
#include "game/player/PlayerTaskLink.h"

namespace game {

void MiniMapManager::Register(engine::World& world) {
    world.Types()
        .Register<MiniMapManager>("MiniMapManager")
        .Field("MiniMapCanvas", &MiniMapManager::MiniMapCanvas)
        .Field("_mapKey", &MiniMapManager::_mapKey)
        .Method("Open", &MiniMapManager::Open);
}

MiniMapManager* MiniMapManager::Instance(engine::World& world) {
    return world.Registry().Get<MiniMapManager>();
}

void MiniMapManager::Awake() {
    engine::World& world = GetWorld();
    if (Instance(world)) {
        // Set before Destroy so that OnDestroy leaves the first instance's registry entry alone.
        duplicate_ = true;
        world.Destroy(this);
        return;
    }
    world.Registry().Set<MiniMapManager>(this);
}

void MiniMapManager::OnDestroy() {
    if (!duplicate_) GetWorld().Registry().Clear<MiniMapManager>(this);
}

engine::MiniMap* MiniMapManager::MiniMapScript() const {
    if (auto* own = GetGameObject().GetComponentInChildren<engine::MiniMap>(true)) return own;
    return engine::MiniMap::Of(GetWorld());
}

bool MiniMapManager::IsOpen() const {
    engine::MiniMap* map = MiniMapScript();
    return map && map->IsFullScreen();
}

void MiniMapManager::Start() {
    SyncCanvas(IsOpen());
}

void MiniMapManager::SyncCanvas(bool fullScreen) {
    if (engine::Canvas* canvas = MiniMapCanvas.Get()) canvas->SetEnabled(fullScreen);
}

void MiniMapManager::Open(bool open) {
    engine::World& world = GetWorld();
    LevelManager* level = LevelManager::Instance(world);
    // Without a level manager neither check applies and the map still opens.
    if (level && (level->GameMode() == gameMode::Lobby || level->GamePaused())) return;
    engine::MiniMap* map = MiniMapScript();
    if (!map) return;
    // ToggleSize takes no target size, so the comparison keeps a second Open(true) from closing
    // the map again.
    if (map->IsFullScreen() != open) map->ToggleSize();
    SyncCanvas(map->IsFullScreen());
    // An open station has put the cursor where its minigame wants it; the map leaves it there.
    auto* stations = world.Provider<IPlayerTaskLink>(kPlayerTaskLinkName);
    if (stations && stations->LocalStationOpen()) return;
    // The end-game provider handles the cursor only in the campaign; if none is registered, the
    // engine's own cursor is used.
    IEndGame* end = level && level->GameMode() == gameMode::Campaing ? world.Provider<IEndGame>(kEndGameName) : nullptr;
    if (end)
        end->ShowCursor(open);
    else
        engine::Cursor::Of(world).Show(open);
}

void MiniMapManager::LateUpdate() {
    if (engine::TouchKit::Of(GetWorld()).GetKeyDown(_mapKey)) Open(!IsOpen());
}

}  // namespace game
