/*
 * Draws a full-screen card with the local player's side and objective, then takes it down after
 * _seconds of real time. Start waits for the local character, or uses the one already there, and
 * Show builds the card from that character's type. For an impostor, Update keeps calling
 * RefreshFellows while the card is up, so impostors who join late still appear. card_ is the state
 * that ties these together: Shown() reads it, and Expire clears it.
 */
#include "game/ui/RoleReveal.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/settings/MainSettings.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;

void RoleReveal::Register(engine::World& world) {
    world.Types()
        .Register<RoleReveal>("RoleReveal")
        .Field("_seconds", &RoleReveal::_seconds)
        .Field("_crewmateTitle", &RoleReveal::_crewmateTitle)
        .Field("_impostorTitle", &RoleReveal::_impostorTitle)
        .Field("_crewmateObjective", &RoleReveal::_crewmateObjective)
        .Field("_impostorObjective", &RoleReveal::_impostorObjective)
        .Field("_fellowsCaption", &RoleReveal::_fellowsCaption)
        .Field("_crewmateColor", &RoleReveal::_crewmateColor)
        .Field("_impostorColor", &RoleReveal::_impostorColor);
}

void RoleReveal::Start() {
    LevelManager* level = LevelManager::Instance(GetWorld());
    // The lobby and the campaign have no sides to reveal.
    if (!level || level->GameMode() != gameMode::Multiplayer) return;
    level_ = Ref<LevelManager>(level);
    spawnSub_ = level->OnPlayerSpawned.Add([this](GameObject& player) { Show(player); });
    // The character may have spawned before this component started, and then the event has already
    // passed. If both paths fire, revealed_ stops the second card.
    if (GameObject* player = level->Player()) Show(*player);
}

void RoleReveal::OnDestroy() {
    if (LevelManager* level = level_.Get()) level->OnPlayerSpawned.Remove(spawnSub_);
}

void RoleReveal::Show(GameObject& player) {
    auto* networked = player.GetComponent<NetworkedPlayerBase>();
    // Once a match: a character spawned again (a rejoin) knows its side already.
    if (!networked || revealed_) return;
    // Set only once a networked character is found, so a spawn without that component leaves a
    // later one free to show the card. It stays true after the card goes.
    revealed_ = true;
    player_ = Ref<GameObject>(&player);
    impostor_ = networked->Type() == playerType::Imposter;
    // Kept as members because Title() and Objective() still answer after the card is destroyed.
    title_ = impostor_ ? _impostorTitle : _crewmateTitle;
    objective_ = impostor_ ? _impostorObjective : _crewmateObjective;
    const Color tint = impostor_ ? _impostorColor : _crewmateColor;
    // Above the HUD and its notices, below the reconnecting line.
    engine::Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Role Reveal", 50);
    GameObject& root = canvas->GetGameObject();
    GameObject* back = MakeLayer(root, "Backdrop", Color{0.02f, 0.03f, 0.06f, 0.94f});
    engine::Text* title = MakeText(*back, "Role", title_, Centered(0.f, -110.f, 1000.f, 110.f), 84.f, true);
    title->_color = tint;
    engine::Image* rule = engine::CreatePanel(GetWorld(), *back, "Rule", Centered(0.f, -45.f, 520.f, 6.f), tint);
    rule->_raycastTarget = false;
    engine::Text* objective = MakeText(*back, "Objective", objective_, Centered(0.f, 20.f, 1100.f, 60.f), 34.f);
    objective->_color = Color{0.95f, 0.96f, 1.f, 1.f};
    card_ = Ref<GameObject>(&root);
    if (impostor_) {
        fellowsRow_ = Ref<GameObject>(MakeLayer(*back, "Fellows"));
        RefreshFellows();
    }
    GetWorld().Logger().Info("Role reveal: " + title_);
    StartRoutine(Expire());
}

void RoleReveal::RefreshFellows() {
    GameObject* row = fellowsRow_.Get();
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!row || !network) return;
    std::vector<NetworkedPlayerBase*> others;
    // GetImpostors may include the local player, who is left out by comparing objects rather than
    // names, since two players could share a name.
    for (NetworkedPlayerBase* p : network->GetImpostors())
        if (p && &p->GetGameObject() != player_.Get()) others.push_back(p);
    if (others.size() == fellows_.size()) return;
    // The bots may spawn a frame after the local character: the row is drawn again as they come.
    const std::vector<engine::Transform*> drawn = row->GetTransform().Children();
    for (engine::Transform* child : drawn) GetWorld().Destroy(&child->GetGameObject());
    fellows_.clear();
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    const Color tint = _impostorColor;
    MakeText(*row, "Caption", others.empty() ? std::string("You are the only impostor") : _fellowsCaption,
             Centered(0.f, 95.f, 900.f, 40.f), 26.f, true)
        ->_color = tint;
    const float step = 240.f;
    // Centres the row on x = 0 whatever its length: one fellow stands at 0, two at -120 and 120,
    // three at -240, 0 and 240.
    float x = -step * (static_cast<float>(others.size()) - 1.f) * 0.5f;
    for (NetworkedPlayerBase* p : others) {
        const std::string name = p->DisplayName();
        fellows_.push_back(name);
        Color colour{1.f, 1.f, 1.f, 1.f};
        // A colour index that is negative or past the end of the palette leaves the swatch white
        // instead of reading outside the list.
        if (settings && p->Color() >= 0 && static_cast<std::size_t>(p->Color()) < settings->PlayerColors().size())
            colour = settings->PlayerColors()[static_cast<std::size_t>(p->Color())];
        engine::Image* swatch =
            engine::CreatePanel(GetWorld(), *row, "Colour " + name, Centered(x - 95.f, 150.f, 36.f, 36.f), colour);
        swatch->_sprite = "Disc";
        MakeText(*row, "Name " + name, name, Centered(x + 20.f, 150.f, 170.f, 40.f), 26.f)->_alignment =
            int(engine::TextAnchor::MiddleLeft);
        x += step;
    }
}

void RoleReveal::Update() {
    // Once the card is gone there is no row to keep up to date, so the impostor list is no longer
    // polled.
    if (Shown() && impostor_) RefreshFellows();
}

engine::Routine RoleReveal::Expire() {
    co_await engine::RealSeconds{_seconds};
    // The card can be gone before the wait ends, so the reference is checked first. Destroying the
    // root takes the backdrop, the texts and the fellows row with it.
    if (GameObject* card = card_.Get()) GetWorld().Destroy(card);
    card_ = Ref<GameObject>();
}

}  // namespace game::ui
