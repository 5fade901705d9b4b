/*
 * Keeps a red ring with a KILL caption over the player a lit kill button is aimed at. Start builds
 * the canvas, ring and caption once and leaves the ring hidden; LateUpdate then shows, moves or
 * hides it by turning the target's world position into canvas coordinates. The ring's own active
 * flag is the state that Shown reads, and marked_ is cleared whenever the ring is put away.
 */
#include "game/ui/KillTargetMark.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/player/NetworkedPlayer.h"
#include "game/ui/PlayerHud.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;

void KillTargetMark::Register(engine::World& world) {
    world.Types()
        .Register<KillTargetMark>("KillTargetMark")
        .Field("_heightAbove", &KillTargetMark::_heightAbove)
        .Field("_ringSize", &KillTargetMark::_ringSize);
}

void KillTargetMark::Start() {
    engine::Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Kill Target", 4);
    canvas_ = Ref<engine::Canvas>(canvas);
    engine::Image* ring = engine::CreatePanel(GetWorld(), canvas->GetGameObject(), "Ring",
                                              Centered(0.f, 0.f, _ringSize, _ringSize), Color{1.f, 0.2f, 0.18f, 0.95f});
    ring->_sprite = "Ring";
    ring->_raycastTarget = false;
    engine::Text* caption = MakeText(ring->GetGameObject(), "Caption", "KILL", Centered(0.f, _ringSize * 0.5f + 14.f, 120.f, 28.f), 20.f, true);
    caption->_color = Color{1.f, 0.35f, 0.3f, 1.f};
    ring->GetGameObject().SetActive(false);
    ring_ = Ref<GameObject>(&ring->GetGameObject());
}

bool KillTargetMark::Shown() const {
    const GameObject* ring = ring_.Get();
    return ring && ring->ActiveSelf();
}

void KillTargetMark::LateUpdate() {
    GameObject* ring = ring_.Get();
    engine::Canvas* canvas = canvas_.Get();
    if (!ring || !canvas) return;
    // Looked up again on each pass until found, so the button may appear later than this
    // component.
    if (!button_) button_ = Ref<KillButon>(GetWorld().FindObjectOfType<KillButon>());
    KillButon* button = button_.Get();
    NetworkedPlayer* target = button && button->Lit() ? button->Target() : nullptr;
    engine::Camera* camera = engine::Camera::Main(GetWorld());
    // The depth starts at -1, so a missing camera or a dead target ends in the same hiding branch
    // as a point behind the camera. Past that branch the camera is known to exist.
    engine::Vector3 screen{0.f, 0.f, -1.f};
    if (target && camera && !target->Dead())
        screen = camera->WorldToScreenPoint(target->GetTransform().Position() + engine::Vector3{0.f, _heightAbove, 0.f});
    if (!target || screen.z <= 0.f) {
        marked_ = Ref<NetworkedPlayer>();
        if (ring->ActiveSelf()) ring->SetActive(false);
        return;
    }
    marked_ = Ref<NetworkedPlayer>(target);
    const float w = static_cast<float>(std::max(camera->PixelWidth(), 1));
    const float h = static_cast<float>(std::max(camera->PixelHeight(), 1));
    const Vector2 size = canvas->Size();
    // Pixels become an offset from the canvas centre with y flipped: in a 1920 by 1080 view, pixel
    // (1440, 810) lands at +0.25 of the canvas width and -0.25 of its height.
    if (auto* rt = ring->GetComponent<engine::RectTransform>())
        rt->_anchoredPosition = Vector2{(screen.x / w - 0.5f) * size.x, (0.5f - screen.y / h) * size.y};
    if (!ring->ActiveSelf()) ring->SetActive(true);
}

}  // namespace game::ui
