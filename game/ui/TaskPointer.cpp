#include "game/ui/TaskPointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/match/LevelManager.h"
#include "game/match/RoomNames.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

namespace {
constexpr float kCaptionHalfWidth = TaskPointer::kCaptionWidth * 0.5f;
}  // namespace

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

void TaskPointer::Register(engine::World& world) {
    world.Types()
        .Register<TaskPointer>("TaskPointer")
        .Field("_edgeMargin", &TaskPointer::_edgeMargin)
        .Field("_area", &TaskPointer::_area)
        .Field("_areaDrop", &TaskPointer::_areaDrop)
        .Field("_heightAbove", &TaskPointer::_heightAbove);
}

void TaskPointer::Start() { Build(); }

void TaskPointer::Build() {
    // Under the HUD's panels (the task list, the map, the buttons), over the station.
    engine::Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Task Pointer", 4);
    canvas_ = Ref<engine::Canvas>(canvas);
    GameObject& marker = *MakeLayer(canvas->GetGameObject(), "Marker");
    if (auto* rt = marker.GetComponent<engine::RectTransform>()) {
        rt->_anchorMin = rt->_anchorMax = rt->_pivot = Vector2{0.5f};
        rt->_sizeDelta = Vector2{60.f, 60.f};
    }
    engine::Image* ring = engine::CreatePanel(GetWorld(), marker, "Badge", Centered(0.f, 0.f, 52.f, 52.f),
                                              Color{1.f, 0.78f, 0.2f, 0.95f});
    ring->_sprite = "Disc";
    ring->_raycastTarget = false;
    engine::Image* icon = engine::CreatePanel(GetWorld(), marker, "Icon", Centered(0.f, 0.f, 30.f, 30.f),
                                              Color{0.1f, 0.08f, 0.12f, 1.f});
    icon->_sprite = "Task";
    icon->_raycastTarget = false;
    // Wide enough for a long task's name with its room and distance on one row.
    engine::Image* band = engine::CreatePanel(GetWorld(), marker, "Caption Band",
                                              Centered(0.f, 46.f, 2.f * kCaptionHalfWidth, 34.f),
                                              Color{0.05f, 0.06f, 0.1f, 0.85f});
    band->_cornerRadius = 10.f;
    band->_raycastTarget = false;
    band_ = Ref<GameObject>(&band->GetGameObject());
    engine::Text* caption = MakeText(band->GetGameObject(), "Caption", "",
                                     Centered(0.f, 0.f, 2.f * kCaptionHalfWidth - 10.f, 30.f), 18.f, true);
    caption->_color = Color{1.f, 0.85f, 0.4f, 1.f};
    caption_ = Ref<engine::Text>(caption);
    marker.SetActive(false);
    marker_ = Ref<GameObject>(&marker);
}

bool TaskPointer::Shown() const {
    const GameObject* marker = marker_.Get();
    return marker && marker->ActiveSelf();
}

std::string TaskPointer::Caption() const {
    const engine::Text* t = caption_.Get();
    return t ? t->GetText() : std::string();
}

BaseTask* TaskPointer::NearestOpenTask(const Vector3& from) const {
    TaskList* list = TaskList::Instance(GetWorld());
    if (!list) return nullptr;
    BaseTask* best = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (BaseTask* task : list->ChosenTasks()) {
        if (!task || task->CompletionStatus() == BaseTask::completionStatus::Complete || task->Progress() >= 1.f) continue;
        const Vector3 p = task->GetTransform().Position();
        const float d = (p.x - from.x) * (p.x - from.x) + (p.z - from.z) * (p.z - from.z);
        if (d < nearest) {
            nearest = d;
            best = task;
        }
    }
    return best;
}

void TaskPointer::LateUpdate() {
    GameObject* marker = marker_.Get();
    engine::Canvas* canvas = canvas_.Get();
    if (!marker || !canvas) return;
    auto hide = [&] {
        target_ = Ref<BaseTask>();
        if (marker->ActiveSelf()) marker->SetActive(false);
    };
    LevelManager* level = LevelManager::Instance(GetWorld());
    GameObject* playerObject = level ? level->Player() : nullptr;
    auto* player = playerObject ? playerObject->GetComponent<NetworkedPlayer>() : nullptr;
    engine::MiniMap* map = engine::MiniMap::Of(GetWorld());
    engine::Camera* camera = engine::Camera::Main(GetWorld());
    // Nor over an open station: the way to the next task waits until this one is closed.
    TasksManager* tasks = TasksManager::Instance(GetWorld());
    if (!level || level->GameMode() == gameMode::Lobby || level->GameOver() || !player || !camera ||
        player->Type() != playerType::Crewmate || player->Dead() || player->Ghost() || (map && map->IsFullScreen()) ||
        (tasks && tasks->CurrentTask()))
        return hide();
    const Vector3 from = playerObject->GetTransform().Position();
    BaseTask* task = NearestOpenTask(from);
    if (!task) return hide();
    target_ = Ref<BaseTask>(task);
    const Vector3 at = task->GetTransform().Position() + Vector3{0.f, _heightAbove, 0.f};
    const Vector3 screen = camera->WorldToScreenPoint(at);
    const float w = static_cast<float>(std::max(camera->PixelWidth(), 1));
    const float h = static_cast<float>(std::max(camera->PixelHeight(), 1));
    const Vector2 size = canvas->Size();
    // Canvas units from the middle, y down; a point behind the camera is mirrored, so the marker
    // still leans toward the side to turn to.
    Vector2 p{(screen.x / w - 0.5f) * size.x, (0.5f - screen.y / h) * size.y};
    if (screen.z < 0.f) p = -p;
    // The marker keeps to the middle of the screen, clear of the task list, the map and the
    // buttons: out of that area it waits on the area's edge, in the task's direction.
    const float hx = std::max(std::min(_area.x, size.x * 0.5f - _edgeMargin), 1.f);
    const float hy = std::max(std::min(_area.y, size.y * 0.5f - _edgeMargin), 1.f);
    onEdge_ = screen.z < 0.f || std::abs(p.x) > hx || std::abs(p.y - _areaDrop) > hy;
    if (onEdge_) {
        if (screen.z < 0.f) p.y = std::max(std::abs(p.y), 1.f);  // behind: towards the bottom
        const Vector2 q{p.x, p.y - _areaDrop};
        const float t = std::min(hx / std::max(std::abs(q.x), 1e-3f), hy / std::max(std::abs(q.y), 1e-3f));
        p = Vector2{q.x * std::min(t, 1.f), q.y * std::min(t, 1.f) + _areaDrop};
    }
    place_ = p;
    if (auto* rt = marker->GetComponent<engine::RectTransform>()) rt->_anchoredPosition = p;
    // The caption slides along under the marker to stay in the middle area too: by the edge it
    // would run under the task list or the map.
    captionShift_ = hx > kCaptionHalfWidth ? std::clamp(p.x, -hx + kCaptionHalfWidth, hx - kCaptionHalfWidth) - p.x : -p.x;
    if (GameObject* band = band_.Get())
        if (auto* rt = band->GetComponent<engine::RectTransform>()) rt->_anchoredPosition.x = captionShift_;
    const float metres = std::sqrt((at.x - from.x) * (at.x - from.x) + (at.z - from.z) * (at.z - from.z));
    std::string text = NameInRoom(GetWorld(), task->Name(), task->GetTransform().Position());
    text += "  " + std::to_string(static_cast<int>(std::lround(metres))) + " m";
    if (engine::Text* t = caption_.Get(); t && t->GetText() != text) t->SetText(text);
    if (!marker->ActiveSelf()) marker->SetActive(true);
}

}  // namespace game::ui
