#include "game/player/PlayerTag.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/network/RoomSession.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"

namespace game {

PlayerTagOptions& PlayerTagOptions::Of(engine::World& world) {
    if (auto* o = world.Registry().Get<PlayerTagOptions>()) return *o;
    auto& o = world.Registry().Emplace<PlayerTagOptions>();
    o.shown_ = world.Prefs().GetInt(SHOW_TAGS_PATH, 1) != 0;
    return o;
}

void PlayerTagOptions::SetShown(engine::World& world, bool shown) {
    shown_ = shown;
    world.Prefs().SetInt(SHOW_TAGS_PATH, shown ? 1 : 0);
}

bool TagVisible(const PlayerFacts& player, const PlayerFacts* local, bool isLocal, bool tagsOn) {
    return tagsOn && !isLocal && AvatarVisible(player, local);
}

void PlayerTag::Register(engine::World& world) {
    world.Types()
        .Register<PlayerTag>("PlayerTag")
        .Field("_content", &PlayerTag::_content)
        .Field("_mark", &PlayerTag::_mark)
        .Field("_label", &PlayerTag::_label)
        .Field("_height", &PlayerTag::_height)
        .Field("_maxDistance", &PlayerTag::_maxDistance)
        .Field("_occluderLayers", &PlayerTag::_occluderLayers)
        .Field("_marks", &PlayerTag::_marks)
        .Field("_colorNames", &PlayerTag::_colorNames);
}

PlayerTag* PlayerTag::Attach(NetworkedPlayer& player, const std::string& templateName) {
    engine::World& world = player.GetWorld();
    engine::GameObject* go = world.Instantiate(templateName, engine::Vector3{0.f}, engine::Quaternion{1.f, 0.f, 0.f, 0.f},
                                               &player.GetTransform());
    if (!go) return nullptr;
    PlayerTag* tag = go->GetComponent<PlayerTag>();
    if (!tag) {
        world.Logger().Warningf("Template {} has no PlayerTag; {} carries no tag", templateName,
                                player.GetGameObject().Name());
        world.Destroy(go);
        return nullptr;
    }
    go->SetName(player.GetGameObject().Name() + " Tag");
    tag->player_ = engine::Ref<NetworkedPlayer>(&player);
    if (engine::GameObject* content = tag->_content.Get()) content->SetActive(false);
    return tag;
}

NetworkedPlayer* PlayerTag::Player() const {
    if (NetworkedPlayer* p = player_.Get()) return p;
    return GetComponentInParent<NetworkedPlayer>();
}

namespace {
const NetworkedPlayer* LocalCharacterOf(engine::World& world) {
    RoomSession* manager = RoomSession::Of(world);
    return manager ? dynamic_cast<const NetworkedPlayer*>(manager->LocalPlayer()) : nullptr;
}
}  // namespace

bool PlayerTag::Allowed() const {
    NetworkedPlayer* player = Player();
    if (!player) return false;
    engine::World& world = player->GetWorld();
    const NetworkedPlayer* local = LocalCharacterOf(world);
    // Offline the one person's character is the owner that no brain drives.
    const bool isLocal = local ? local == player : (player->IsOwner() && !player->IsBot());
    const PlayerFacts localFacts = local ? local->Facts() : PlayerFacts{};
    if (!TagVisible(player->Facts(), local ? &localFacts : nullptr, isLocal, PlayerTagOptions::Of(world).Shown()))
        return false;
    // The body must be there and shown as well: a victim between its death and its ghost has none.
    const CharacterAvatar* avatar = player->Avatar();
    return avatar && avatar->Visible() && player->GetGameObject().ActiveInHierarchy();
}

bool PlayerTag::Shown() const {
    const engine::GameObject* content = _content.Get();
    return content && content->ActiveSelf();
}

std::string PlayerTag::MarkShape() const {
    const NetworkedPlayer* player = Player();
    const int color = player ? player->Color() : 0;
    if (color >= 0 && color < int(_marks.size())) return _marks[size_t(color)];
    return "Disc";
}

std::string PlayerTag::LabelText() const {
    const NetworkedPlayer* player = Player();
    if (!player) return {};
    const int color = player->Color();
    std::string text = player->DisplayName();
    if (color >= 0 && color < int(_colorNames.size())) text += " (" + _colorNames[size_t(color)] + ")";
    return text;
}

void PlayerTag::LateUpdate() {
    engine::GameObject* content = _content.Get();
    if (!content) return;
    engine::World& world = GetWorld();
    bool show = Allowed();
    engine::Camera* camera = show ? engine::Camera::Main(world) : nullptr;
    NetworkedPlayer* player = Player();
    engine::Vector2 at{0.f};
    if (camera && player) {
        const engine::Transform& body = player->Avatar()->GetTransform();
        const engine::Vector3 head = body.Position() + engine::Up() * _height;
        const engine::Vector3 eye = camera->GetTransform().Position();
        const float ahead = glm::dot(head - eye, camera->GetTransform().Forward());
        show = ahead > 0.1f && glm::distance(head, eye) <= _maxDistance;
        if (show)
            if (engine::PhysicsWorld* physics = engine::GetPhysics(world))
                show = !physics->Linecast(eye, head, _occluderLayers, engine::QueryTriggerInteraction::Ignore);
        if (show) {
            const engine::Vector3 p = camera->WorldToScreenPoint(head);
            const engine::Canvas* canvas = GetComponent<engine::Canvas>();
            const float scale = canvas && canvas->Scale() > 0.f ? canvas->Scale() : 1.f;
            at = engine::Vector2{p.x, float(camera->PixelHeight()) - p.y} / scale;
        }
    } else {
        show = false;
    }
    if (content->ActiveSelf() != show) content->SetActive(show);
    if (!show) return;
    if (auto* rect = content->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(at);
    if (engine::Image* mark = _mark.Get()) {
        mark->SetSprite(MarkShape());
        const MainSettings* settings = MainSettings::Instance(world);
        if (settings && player->Color() >= 0 && player->Color() < int(settings->PlayerColors().size()))
            mark->SetColor(settings->PlayerColors()[size_t(player->Color())]);
    }
    if (engine::Text* label = _label.Get()) label->SetText(LabelText());
}

}  // namespace game
