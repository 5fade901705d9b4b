/*
 * Builds and times a card that tells the local player of its own death in a multiplayer match.
 * Start subscribes to the room session's events, and a kill response whose target is the local
 * player leads to OnKilled, which builds the card and sets the countdown. Update holds that
 * countdown back while the player is dead but not yet a ghost, restarts it when the ghost appears
 * and destroys the card when it runs out. The card reference doubles as the state: while it is
 * empty, Update does nothing.
 */
#include "game/ui/DeathNotice.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/network/KillArbitration.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkTypes.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"
#include "game/ui/ScreenKit.h"
#include "game/network/RoomSession.h"

namespace game::ui {

using engine::Color;
using engine::GameObject;
using engine::Ref;

void DeathNotice::Register(engine::World& world) {
    world.Types()
        .Register<DeathNotice>("DeathNotice")
        .Field("_seconds", &DeathNotice::_seconds)
        .Field("_title", &DeathNotice::_title)
        .Field("_ghostText", &DeathNotice::_ghostText)
        .Field("_ghostWaitSeconds", &DeathNotice::_ghostWaitSeconds);
}

void DeathNotice::Start() {
    LevelManager* level = LevelManager::Instance(GetWorld());
    // In other modes nothing is subscribed and network_ stays empty, which is why OnDestroy tests
    // it before removing the subscription.
    if (!level || level->GameMode() != gameMode::Multiplayer) return;
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!network) return;
    network_ = RoomSessionRef(network);
    // The host's kill answer names the killer; it reaches every machine, the victim's too.
    eventSub_ = network->OnReceiveEvent.Add([this](const RoomEvent& event) {
        if (event.code != static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse)) return;
        const std::optional<KillResponse> kill = KillResponse::FromPayload(event.payload);
        RoomSession* manager = network_.Get();
        NetworkedPlayerBase* local = manager ? manager->LocalPlayer() : nullptr;
        if (!kill || !local || kill->target != local->Id()) return;
        // Must be set before OnKilled, which looks the killer up from this field and not from its
        // argument.
        lastKiller_ = kill->killer;
        OnKilled(*local);
    });
}

void DeathNotice::OnDestroy() {
    if (RoomSession* network = network_.Get()) network->OnReceiveEvent.Remove(eventSub_);
}

void DeathNotice::OnKilled(NetworkedPlayerBase&) {
    // A further kill answer while the card is up changes neither the killer shown nor the
    // countdown.
    if (Shown()) return;
    RoomSession* network = network_.Get();
    NetworkedPlayerBase* killer = network ? network->GetPlayerById(lastKiller_) : nullptr;
    // A killer whose id no longer finds a player gets a general name and index -1, which leaves
    // the swatch its default red.
    killerName_ = killer ? killer->DisplayName() : std::string("an impostor");
    killerColor_ = killer ? killer->Color() : -1;
    Color colour{0.95f, 0.22f, 0.2f, 1.f};
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    // The sign is tested before the cast because -1 as a size_t would be a huge number. With 10
    // player colours, index 9 is the last one used and 10 falls back to red.
    if (settings && killerColor_ >= 0 && static_cast<std::size_t>(killerColor_) < settings->PlayerColors().size())
        colour = settings->PlayerColors()[static_cast<std::size_t>(killerColor_)];
    // Over the HUD, under the role card (which is long gone by a first kill).
    engine::Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Death Notice", 45);
    GameObject& root = canvas->GetGameObject();
    // Between the task list on the left and the map on the right, opaque over what is behind.
    engine::Image* band = engine::CreatePanel(GetWorld(), root, "Band", Centered(70.f, -140.f, 560.f, 200.f),
                                              Color{0.07f, 0.06f, 0.1f, 0.97f});
    band->_cornerRadius = 14.f;
    band->_raycastTarget = false;
    GameObject& b = band->GetGameObject();
    engine::Image* icon = engine::CreatePanel(GetWorld(), b, "Icon", At(engine::Vector2{0.f, 0.f}, 22.f, 22.f, 52.f, 52.f),
                                              Color{0.95f, 0.3f, 0.28f, 1.f});
    icon->_sprite = "Kill";
    MakeText(b, "Title", _title, At(engine::Vector2{0.5f, 0.f}, 26.f, 14.f, 480.f, 64.f), 44.f, true)->_color =
        Color{1.f, 0.4f, 0.36f, 1.f};
    engine::Image* swatch =
        engine::CreatePanel(GetWorld(), b, "Killer Colour", At(engine::Vector2{0.5f, 0.f}, -120.f, 88.f, 40.f, 40.f), colour);
    swatch->_sprite = "Disc";
    engine::Text* by = MakeText(b, "Killer", "by " + killerName_, At(engine::Vector2{0.5f, 0.f}, 40.f, 84.f, 260.f, 48.f), 30.f);
    by->_color = Color{0.96f, 0.96f, 1.f, 1.f};
    by->_alignment = int(engine::TextAnchor::MiddleLeft);
    engine::Text* ghost = MakeText(b, "Ghost", _ghostText, At(engine::Vector2{0.5f, 1.f}, 0.f, -8.f, 530.f, 56.f), 19.f);
    ghost->_color = Color{0.75f, 0.85f, 1.f, 1.f};
    ghost->GetGameObject().SetActive(false);
    ghostLine_ = Ref<GameObject>(&ghost->GetGameObject());
    card_ = Ref<GameObject>(&root);
    left_ = _seconds;
    GetWorld().Logger().Info("You were killed by " + killerName_);
}

void DeathNotice::Update() {
    GameObject* card = card_.Get();
    if (!card) return;
    RoomSession* network = network_.Get();
    auto* local = network ? dynamic_cast<NetworkedPlayer*>(network->LocalPlayer()) : nullptr;
    // The ghost's line comes with the ghost, and the notice stays its full time from then.
    if (!ghostShown_ && local && local->Ghost()) {
        // The flag lets this happen once; otherwise left_ would be refilled each frame and the
        // card would never go.
        ghostShown_ = true;
        if (GameObject* line = ghostLine_.Get()) line->SetActive(true);
        left_ = _seconds;
    }
    // Unscaled, so the notice lasts real seconds even when game time is slowed or stopped.
    const float dt = GetWorld().Time().UnscaledDeltaTime();
    // Dead and not yet back as a ghost: the notice waits for the ghost (a while at most).
    if (!ghostShown_ && local && local->Dead() && (waitedForGhost_ += dt) < _ghostWaitSeconds) return;
    // Reached at once when there is no networked character to wait for. With the default 15 and 6
    // seconds, a player who stays dead without becoming a ghost sees the card for about 21
    // seconds.
    left_ -= dt;
    if (left_ > 0.f) return;
    GetWorld().Destroy(card);
    card_ = Ref<GameObject>();
}

}  // namespace game::ui
