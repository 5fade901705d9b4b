/*
 * Turns player state and the camera's view into placed, faded and labelled tags. Each tag's
 * LateUpdate fits its canvas and joins the world's PlayerTagBoard, and the first such call in a
 * frame runs the round for the tags joined so far: Wanted gives the box a tag would take alone,
 * ArrangeTags settles the boxes against one another and the HUD, and Apply moves the content and
 * refreshes its text and picture. Boxes travel between these steps in screen pixels, while the
 * content is positioned in canvas units. The board and the options live in the world's registry,
 * one of each per world.
 */
#include "game/player/PlayerTag.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/network/RoomSession.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "game/player/PlayerTagLayout.h"
#include "game/settings/MainSettings.h"

#include <algorithm>

namespace game {

// The preference is read once, when the options are created, so later changes must go through
// SetShown, which updates the kept value and the stored one together.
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

// A null `local` is passed on to AvatarVisible, which has its own answer when there is no
// character to compare with.
bool TagVisible(const PlayerFacts& player, const PlayerFacts* local, bool isLocal, bool tagsOn) {
    return tagsOn && !isLocal && AvatarVisible(player, local);
}

// The strings are the names scene data uses for these fields; renaming one here cuts it off from
// values already written under the old name.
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
        .Field("_colorNames", &PlayerTag::_colorNames)
        .Field("_panelSortOrder", &PlayerTag::_panelSortOrder);
}

// Returns null when the template cannot be instantiated or has no PlayerTag. In the second case
// the new object is destroyed, so no stray child stays under the player.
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
    // Hidden until the board places it, or it could show first at the template's own position.
    if (engine::GameObject* content = tag->_content.Get()) content->SetActive(false);
    return tag;
}

// A tag without a live stored reference, such as one not made by Attach, finds its player through
// its parents.
NetworkedPlayer* PlayerTag::Player() const {
    if (NetworkedPlayer* p = player_.Get()) return p;
    return GetComponentInParent<NetworkedPlayer>();
}

namespace {
// Null without a session, without a local player, or when that player is not a NetworkedPlayer.
const NetworkedPlayer* LocalCharacterOf(engine::World& world) {
    RoomSession* manager = RoomSession::Of(world);
    return manager ? dynamic_cast<const NetworkedPlayer*>(manager->LocalPlayer()) : nullptr;
}
}  // namespace

// Wanted relies on this: true means that the player and its avatar both exist.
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

// With three marks, colour 2 gives the third shape, while 3 or -1 falls back to "Disc". A tag
// without a player is treated as colour 0.
std::string PlayerTag::MarkShape() const {
    const NetworkedPlayer* player = Player();
    const int color = player ? player->Color() : 0;
    if (color >= 0 && color < int(_marks.size())) return _marks[size_t(color)];
    return "Disc";
}

// With colour names Red and Blue, a player P1 of colour 1 reads "P1 (Blue)". A colour outside the
// list leaves the bare name, and no player gives an empty text.
std::string PlayerTag::LabelText() const {
    const NetworkedPlayer* player = Player();
    if (!player) return {};
    const int color = player->Color();
    std::string text = player->DisplayName();
    if (color >= 0 && color < int(_colorNames.size())) text += " (" + _colorNames[size_t(color)] + ")";
    return text;
}

// All tags of the world are placed together once a frame, by the first of them to update:
// where one goes depends on where the others are.
class PlayerTagBoard {
public:
    static PlayerTagBoard& Of(engine::World& world) {
        if (auto* b = world.Registry().Get<PlayerTagBoard>()) return *b;
        return world.Registry().Emplace<PlayerTagBoard>();
    }
    // Called every frame by each updating tag, so a tag already listed is not added again: a
    // second entry would make it collide with its own box. A tag that joins after the frame's
    // round waits for the next one.
    void Join(PlayerTag& tag) {
        std::erase_if(tags_, [](const engine::Ref<PlayerTag>& t) { return !t; });
        for (const auto& t : tags_)
            if (t.Get() == &tag) return;
        tags_.emplace_back(&tag);
    }
    void ArrangeOnce(engine::World& world) {
        const std::int64_t frame = world.Time().FrameCount();
        if (frame == frame_) return;
        frame_ = frame;
        // The two lists run in parallel, place i belonging to tag i, so ArrangeTags must not
        // reorder what it is given.
        std::vector<PlayerTag*> tags;
        std::vector<TagPlace> places;
        for (const auto& ref : tags_)
            if (PlayerTag* tag = ref.Get()) {
                tags.push_back(tag);
                places.push_back(tag->Wanted());
            }
        if (tags.empty()) return;
        TagRules rules;
        // One set of rules serves the whole round: the first live tag's distance, and below its
        // panel sort order, hold for all the tags.
        rules.fadeTo = tags.front()->_maxDistance;
        if (const auto* ui = world.Registry().Get<engine::UiSystem>())
            rules.screen = engine::UiRect{engine::Vector2{0.f}, engine::Vector2{float(ui->ScreenWidth()), float(ui->ScreenHeight())}};
        // Collecting panels walks whole object trees, so it is skipped when no tag is wanted. The
        // round still goes on to Apply, which hides tags left over from the frame before.
        const bool anyShown = std::any_of(places.begin(), places.end(), [](const TagPlace& p) { return p.shown; });
        ArrangeTags(places, anyShown ? HudPanels(world, tags.front()->_panelSortOrder) : std::vector<engine::UiRect>{},
                    rules);
        for (std::size_t i = 0; i < tags.size(); ++i) tags[i]->Apply(places[i]);
    }

private:
    std::vector<engine::Ref<PlayerTag>> tags_;
    std::int64_t frame_ = -1;
};

// Screen pixels per canvas unit. Callers divide by it, hence 1 when there is no canvas or no
// positive scale.
float PlayerTag::CanvasScale() const {
    const engine::Canvas* canvas = GetComponent<engine::Canvas>();
    return canvas && canvas->Scale() > 0.f ? canvas->Scale() : 1.f;
}

// Every early return leaves `shown` false. The physics line comes after the cheaper tests, so it
// is cast just for heads in front of the camera and within range.
TagPlace PlayerTag::Wanted() const {
    TagPlace place;
    place.shown = false;
    const engine::GameObject* content = _content.Get();
    if (!content || !Allowed()) return place;
    engine::World& world = GetWorld();
    engine::Camera* camera = engine::Camera::Main(world);
    NetworkedPlayer* player = Player();
    if (!camera || !player) return place;
    // The avatar needs no null check here because Allowed has made it.
    const engine::Transform& body = player->Avatar()->GetTransform();
    const engine::Vector3 head = body.Position() + engine::Up() * _height;
    const engine::Vector3 eye = camera->GetTransform().Position();
    const float ahead = glm::dot(head - eye, camera->GetTransform().Forward());
    place.distance = glm::distance(head, eye);
    // Distance alone cannot tell front from back: a head behind the camera could still project to
    // a screen point, so its depth along the view is tested too.
    if (ahead <= 0.1f || place.distance > _maxDistance) return place;
    if (engine::PhysicsWorld* physics = engine::GetPhysics(world))
        if (physics->Linecast(eye, head, _occluderLayers, engine::QueryTriggerInteraction::Ignore)) return place;
    const engine::Vector3 p = camera->WorldToScreenPoint(head);
    const float scale = CanvasScale();
    // The camera's y runs up and the tag's runs down, so y is flipped before pixels become canvas
    // units.
    const engine::Vector2 at = engine::Vector2{p.x, float(camera->PixelHeight()) - p.y} / scale;
    // The box the content takes with its pivot over the head, in screen pixels.
    const auto* rect = content->GetComponent<engine::RectTransform>();
    const engine::Vector2 size = rect ? rect->SizeDelta() : engine::Vector2{0.f};
    const engine::Vector2 pivot = rect ? rect->_pivot : engine::Vector2{0.5f};
    // For a 120 x 40 content with pivot (0.5, 1), scale 2 and the head at pixel (400, 300), `at`
    // is (200, 150), `min` is (140, 110) and the box spans (280, 220) to (520, 300).
    const engine::Vector2 min = at - size * pivot;
    place.box = engine::UiRect{min * scale, (min + size) * scale};
    place.shown = true;
    return place;
}

// Text, shape and colour are refreshed each time a shown tag is applied, so a changed name or
// colour appears without any notice to the tag.
void PlayerTag::Apply(const TagPlace& place) {
    engine::GameObject* content = _content.Get();
    if (!content) return;
    if (content->ActiveSelf() != place.shown) content->SetActive(place.shown);
    alpha_ = place.shown ? place.alpha : 0.f;
    if (!place.shown) return;
    const float scale = CanvasScale();
    if (auto* rect = content->GetComponent<engine::RectTransform>()) {
        const engine::Vector2 size = rect->SizeDelta();
        // Undoes the sum in Wanted: box.min (280, 220) at scale 2 gives (140, 110), plus size
        // times pivot (60, 40) gives (200, 150) again. Both must use the same scale, size and
        // pivot or tags drift off their heads.
        rect->SetAnchoredPosition(place.box.min / scale + size * rect->_pivot);
    }
    auto* group = content->GetComponent<engine::CanvasGroup>();
    if (!group) group = content->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(place.alpha);
    NetworkedPlayer* player = Player();
    engine::World& world = GetWorld();
    if (engine::Image* mark = _mark.Get()) {
        mark->SetSprite(MarkShape());
        const MainSettings* settings = MainSettings::Instance(world);
        if (player && settings && player->Color() >= 0 && player->Color() < int(settings->PlayerColors().size()))
            mark->SetColor(settings->PlayerColors()[size_t(player->Color())]);
    }
    if (engine::Text* label = _label.Get()) label->SetText(LabelText());
}

engine::UiRect PlayerTag::ScreenBox() const {
    const engine::GameObject* content = _content.Get();
    if (!content) return {};
    const engine::UiRect r = engine::RectOf(*content);
    const float scale = CanvasScale();
    return engine::UiRect{r.min * scale, r.max * scale};
}

// The canvas is fitted before the round because Wanted and Apply both use its scale.
void PlayerTag::LateUpdate() {
    engine::World& world = GetWorld();
    // Sized as the HUD is: on an upright screen scaled with the height a tag would be huge.
    if (auto* canvas = GetComponent<engine::Canvas>())
        if (const auto* ui = world.Registry().Get<engine::UiSystem>()) canvas->FitScreen(ui->ScreenWidth(), ui->ScreenHeight());
    PlayerTagBoard& board = PlayerTagBoard::Of(world);
    board.Join(*this);
    board.ArrangeOnce(world);
}

}  // namespace game
