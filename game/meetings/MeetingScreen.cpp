/*
 * Draws the meeting over the match and passes the local player's calls and votes on. Start builds
 * the fixed widgets once, while the player cards are made anew for each meeting. Update runs the
 * notice's countdown, then StepPrompt for the use key, then Refresh, which redraws the screen from
 * the phase, votes and roll held by MeetingService. Presses end in RequestVote or RequestCall and
 * do not alter the view themselves; it changes when the service's state does.
 */
#include "game/meetings/MeetingScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/meetings/MeetingService.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/KeyBindings.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"
#include "game/ui/InputManager.h"
#include "game/ui/ScreenKit.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using ui::At;
using ui::Centered;
using ui::MakeButton;
using ui::MakeText;

namespace {
constexpr Color kPanel{0.07f, 0.08f, 0.13f, 0.97f};
constexpr Color kCard{0.15f, 0.17f, 0.25f, 1.f};
constexpr Color kText{0.95f, 0.96f, 1.f, 1.f};
constexpr Color kDim{0.55f, 0.57f, 0.65f, 1.f};
constexpr Color kAlarm{1.f, 0.36f, 0.3f, 1.f};
constexpr Color kGold{1.f, 0.78f, 0.3f, 1.f};

// Null outside a room, and also when the local player is not a NetworkedPlayer; the callers test
// for it.
NetworkedPlayer* Local(engine::World& world) {
    RoomSession* network = RoomSession::Of(world);
    return network ? dynamic_cast<NetworkedPlayer*>(network->LocalPlayer()) : nullptr;
}

// An index below zero or past the palette, or missing settings, gives grey instead of a read out
// of bounds.
Color PlayerColour(engine::World& world, int colour) {
    const MainSettings* settings = MainSettings::Instance(world);
    if (settings && colour >= 0 && static_cast<std::size_t>(colour) < settings->PlayerColors().size())
        return settings->PlayerColors()[static_cast<std::size_t>(colour)];
    return Color{0.7f, 0.7f, 0.7f, 1.f};
}
}  // namespace

void MeetingScreen::Register(engine::World& world) {
    world.Types()
        .Register<MeetingScreen>("MeetingScreen")
        .Field("_reportMessage", &MeetingScreen::_reportMessage)
        .Field("_callMessage", &MeetingScreen::_callMessage)
        .Field("_noticeSeconds", &MeetingScreen::_noticeSeconds);
}

// Looked up at each use instead of being kept, so callers have to test for null.
MeetingService* MeetingScreen::Service() const {
    return MeetingService::Of(GetWorld());
}

void MeetingScreen::Start() {
    marks_ = PlayerMarks::Of(GetWorld());
    BuildScreen();
    if (MeetingService* service = Service())
        refusedSub_ = service->OnCallRefused.Add([this](CallRefusal r) { ShowNotice(CallRefusalText(r)); });
}

// The callback added in Start captures this, so it has to leave the service's event before the
// component is gone.
void MeetingScreen::OnDestroy() {
    if (MeetingService* service = Service()) service->OnCallRefused.Remove(refusedSub_);
}

void MeetingScreen::BuildScreen() {
    engine::World& world = GetWorld();
    // Over the HUD and the death notice, under the pause menu.
    engine::Canvas* canvas = ui::MakeScreenCanvas(GetGameObject(), "Meeting", 48);
    GameObject& root = canvas->GetGameObject();
    // The prompt and the notice stand above the controls at the bottom, outside the meeting.
    prompt_ = MakeText(root, "Prompt", "", At(Vector2{0.5f, 1.f}, 0.f, -150.f, 700.f, 44.f), 30.f, true);
    prompt_.Get()->_color = kGold;
    notice_ = MakeText(root, "Notice", "", At(Vector2{0.5f, 1.f}, 0.f, -196.f, 700.f, 40.f), 24.f, true);
    notice_.Get()->_color = kAlarm;

    // The widgets made from here on hang below this layer, so one SetActive shows or hides the
    // whole meeting. The prompt and the notice hang from the root and stay usable during play.
    GameObject* screen = ui::MakeLayer(root, "Screen", Color{0.02f, 0.02f, 0.05f, 0.85f});
    screen_ = Ref<GameObject>(screen);
    engine::Image* panel = engine::CreatePanel(world, *screen, "Panel", Centered(0.f, 0.f, 1040.f, 640.f), kPanel);
    panel->_cornerRadius = 18.f;
    GameObject& p = panel->GetGameObject();
    title_ = MakeText(p, "Title", "", At(Vector2{0.5f, 0.f}, 0.f, 18.f, 900.f, 56.f), 44.f, true);
    title_.Get()->_color = kAlarm;
    subtitle_ = MakeText(p, "Subtitle", "", At(Vector2{0.5f, 0.f}, 0.f, 74.f, 900.f, 34.f), 24.f);
    subtitle_.Get()->_color = kText;
    timer_ = MakeText(p, "Timer", "", At(Vector2{1.f, 0.f}, -24.f, 24.f, 240.f, 40.f), 28.f, true);
    timer_.Get()->_color = kGold;
    timer_.Get()->_alignment = int(engine::TextAnchor::MiddleRight);
    // The cards get their own layer because the result text is centred over the same area: Refresh
    // hides this layer for the result and leaves the title in place.
    cardsRoot_ = Ref<GameObject>(ui::MakeLayer(p, "Players"));
    hint_ = MakeText(p, "Hint", "", At(Vector2{0.5f, 1.f}, -120.f, -28.f, 620.f, 40.f), 22.f);
    hint_.Get()->_color = kDim;
    skip_ = MakeButton(p, "Skip", "Skip vote", At(Vector2{1.f, 1.f}, -24.f, -20.f, 220.f, 56.f),
                       [this] { VoteFor(kSkipVote); });
    result_ = MakeText(p, "Result", "", Centered(0.f, -20.f, 900.f, 70.f), 48.f, true);
    result_.Get()->_color = kText;
    confirm_ = MakeText(p, "Confirm", "", Centered(0.f, 50.f, 900.f, 48.f), 30.f, true);
    confirm_.Get()->_color = kGold;
    // Stays hidden until Refresh finds a phase that holds the match.
    screen->SetActive(false);
}

// Starts over from an empty list, removing old cards through the button's object, which is the
// parent of the card's other parts. When the service, the room or the root is missing, cards_
// stays empty, and Refresh tries again on its next pass because it also tests for that.
void MeetingScreen::BuildCards() {
    for (Card& c : cards_)
        if (engine::Button* b = c.button.Get()) GetWorld().Destroy(&b->GetGameObject());
    cards_.clear();
    MeetingService* service = Service();
    RoomSession* network = RoomSession::Of(GetWorld());
    GameObject* root = cardsRoot_.Get();
    if (!service || !network || !root) return;
    std::vector<NetworkedPlayerBase*> players = network->PlayerInstances();
    // Sorted by id, so a card's place does not depend on the order in which the session lists its
    // players.
    std::sort(players.begin(), players.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
    engine::World& world = GetWorld();
    // Three columns of cards, as many rows as the room needs (sixteen seats at most).
    // Sixteen seats end above the chat's log at the panel's foot.
    constexpr float kW = 316.f, kH = 60.f, kGap = 8.f;
    // Index 4 falls in column 1, row 1, which puts it at x = 26 + 324 = 350 and y = 126 + 68 =
    // 194. The sixteenth card is in row 5, from 466 to 526 in a panel 640 high.
    for (std::size_t i = 0; i < players.size(); ++i) {
        NetworkedPlayerBase& player = *players[i];
        const float x = 26.f + static_cast<float>(i % 3) * (kW + kGap);
        const float y = 126.f + static_cast<float>(i / 3) * (kH + kGap);
        // Copied out so that the button's callback holds the number and does not depend on the
        // player object still existing at the press.
        const std::uint8_t id = player.Id();
        engine::Button* button = MakeButton(*root, "Card " + std::to_string(id), "", At(Vector2{0.f, 0.f}, x, y, kW, kH),
                                            [this, id] { VoteFor(id); });
        GameObject& card = button->GetGameObject();
        if (auto* face = card.GetComponent<engine::Image>()) face->_color = kCard;
        engine::Image* swatch = engine::CreatePanel(world, card, "Colour", At(Vector2{0.f, 0.5f}, 12.f, 0.f, 48.f, 48.f),
                                                    PlayerColour(world, player.Color()));
        swatch->_sprite = "Disc";
        // The parts laid over the card take no pointer hits, so a click on them still reaches the
        // card's button.
        swatch->_raycastTarget = false;
        engine::Image* mark = engine::CreatePanel(world, swatch->GetGameObject(), "Mark",
                                                  Centered(0.f, 0.f, 26.f, 26.f), Color{1.f, 1.f, 1.f, 0.95f});
        mark->_sprite = marks_.Shape(player.Color());
        mark->_raycastTarget = false;
        const std::string colour = marks_.ColourName(player.Color());
        // The subtitle and the result name players by colour only, so the card is what ties a name
        // to its colour.
        engine::Text* name = MakeText(card, "Name", player.DisplayName() + " (" + colour + ")",
                                      At(Vector2{0.f, 0.f}, 72.f, 4.f, 236.f, 28.f), 22.f, true);
        name->_alignment = int(engine::TextAnchor::MiddleLeft);
        name->_color = kText;
        name->_raycastTarget = false;
        engine::Text* status = MakeText(card, "Status", "", At(Vector2{0.f, 0.f}, 72.f, 32.f, 236.f, 24.f), 18.f);
        status->_alignment = int(engine::TextAnchor::MiddleLeft);
        status->_color = kGold;
        status->_raycastTarget = false;
        // Made for the living as well; Refresh, which calls this method, hides it for them in the
        // same pass.
        engine::Image* strike = engine::CreatePanel(world, card, "Crossed Out", Centered(0.f, 0.f, kW - 16.f, 4.f), kAlarm);
        strike->_raycastTarget = false;
        cards_.push_back({id, Ref<engine::Button>(button), Ref<engine::Text>(name), Ref<engine::Text>(status),
                          Ref<GameObject>(&strike->GetGameObject())});
    }
}

// Tests the phase and the earlier vote again at the moment of the press, since the buttons reflect
// the last Refresh. Nothing is marked as voted here: the card changes once the vote appears in the
// meeting's state.
void MeetingScreen::VoteFor(std::uint8_t choice) {
    MeetingService* service = Service();
    NetworkedPlayer* local = Local(GetWorld());
    if (!service || !local || service->Phase() != MeetingPhase::Voting) return;
    if (service->Meeting().VoteOf(local->Id())) return;
    service->RequestVote(*local, choice);
}

// A new notice replaces the one showing and starts the full time again.
void MeetingScreen::ShowNotice(const std::string& text) {
    if (engine::Text* notice = notice_.Get()) notice->SetText(text);
    noticeLeft_ = _noticeSeconds;
}

void MeetingScreen::Update() {
    // Unscaled, so the notice and the wait between calls do not slow down or stop with the game's
    // time scale.
    const float dt = GetWorld().Time().UnscaledDeltaTime();
    askedAgo_ += dt;
    // The subtraction is part of the test, so the text is cleared once, in the frame where the
    // time crosses zero; after that the first half fails.
    if (noticeLeft_ > 0.f && (noticeLeft_ -= dt) <= 0.f)
        if (engine::Text* notice = notice_.Get()) notice->SetText("");
    StepPrompt();
    Refresh();
}

void MeetingScreen::StepPrompt() {
    MeetingService* service = Service();
    NetworkedPlayer* local = Local(GetWorld());
    engine::Text* prompt = prompt_.Get();
    if (!prompt) return;
    const MeetingService::UseAction action =
        service && local ? service->ActionFor(*local) : MeetingService::UseAction::None;
    // Stays empty when there is nothing to use, which wipes the previous prompt at the end of the
    // method.
    std::string text;
    // An action other than None implies that both service and local exist, so they are used below
    // without another test.
    if (action != MeetingService::UseAction::None) {
        const CommandKeys keys = local->Keys();
        const engine::KeyCode key = KeyBindings::Of(GetWorld()).Key(PlayerAction::Use, keys);
        text = ui::PromptWithKey(action == MeetingService::UseAction::Report ? _reportMessage : _callMessage, keys.use,
                                 key);
        // The use key asks the host; a second press waits for its answer a moment.
        if (local->CurrentCommand().use && askedAgo_ > 1.f) {
            // Starts the wait again, so a press 0.4 s after the last request is ignored and one
            // after more than a second is sent.
            askedAgo_ = 0.f;
            // The request names the body's player, or 0 for the emergency button. BodyInReach
            // returns a pointer that may be null, hence the test before it is read.
            const MeetingService::Body* body = service->BodyInReach(*local);
            service->RequestCall(*local, action == MeetingService::UseAction::Report && body ? body->player : 0);
        }
    }
    if (prompt->GetText() != text) prompt->SetText(text);
}

// Works from the service's state each frame and keeps little of its own. When no phase holds the
// match it stops after hiding the screen, so the texts below are left as they were.
void MeetingScreen::Refresh() {
    MeetingService* service = Service();
    GameObject* screen = screen_.Get();
    if (!service || !screen) return;
    const MeetingPhase phase = service->Phase();
    const bool open = HoldsMatch(phase);
    if (screen->ActiveSelf() != open) screen->SetActive(open);
    if (!open) return;
    const MeetingState& meeting = service->Meeting();
    // A new meeting number brings new cards, so the players who are in the room now get one. The
    // test for an empty list covers a build that found no players or no room.
    if (builtFor_ != meeting.number || cards_.empty()) {
        builtFor_ = meeting.number;
        BuildCards();
    }
    RoomSession* network = RoomSession::Of(GetWorld());
    // Gives an empty string for id 0 and for a player the room cannot find.
    auto colourOf = [&](std::uint8_t id) {
        NetworkedPlayerBase* p = network && id ? network->GetPlayerById(id) : nullptr;
        return p ? marks_.ColourName(p->Color()) : std::string();
    };
    title_.Get()->SetText(meeting.body ? "Body reported" : "Emergency meeting");
    subtitle_.Get()->SetText(meeting.body ? colourOf(meeting.body) + "'s body, reported by " + colourOf(meeting.caller)
                                          : "Called by " + colourOf(meeting.caller));
    // Rounded up, so 0.2 s left still reads 1 and 0 appears only when the time is out.
    const int left = static_cast<int>(std::ceil(service->SecondsLeft()));
    // Counting and Result match neither case below, so the timer goes blank in them.
    std::string timer;
    if (phase == MeetingPhase::Discussion) timer = "Discussion " + std::to_string(left) + " s";
    if (phase == MeetingPhase::Voting) timer = "Voting " + std::to_string(left) + " s";
    timer_.Get()->SetText(timer);

    NetworkedPlayer* local = Local(GetWorld());
    const MatchRoll roll = service->Roll();
    // The count comes before at, which throws for an id that is not in the map. A local player
    // outside the roll is treated like a dead one.
    const bool localAlive = local && roll.count(local->Id()) && roll.at(local->Id());
    const bool voted = local && meeting.VoteOf(local->Id());
    const bool canVote = phase == MeetingPhase::Voting && localAlive && !voted;
    for (Card& c : cards_) {
        const bool alive = roll.count(c.player) && roll.at(c.player);
        // The order matters: Dead overwrites the caller's line, while a vote is appended. A living
        // caller who has voted reads "Called the meeting - Voted", and a dead one just "Dead".
        std::string status;
        if (c.player == meeting.caller) status = meeting.body ? "Reported the body" : "Called the meeting";
        if (!alive) status = "Dead";
        if (alive && meeting.VoteOf(c.player)) status += status.empty() ? "Voted" : " - Voted";
        c.status.Get()->SetText(status);
        c.name.Get()->_color = alive ? kText : kDim;
        // The strike belongs to the dead, so active equal to alive means it is in the wrong state;
        // otherwise it is left alone.
        if (GameObject* strike = c.strike.Get(); strike && strike->ActiveSelf() == alive) strike->SetActive(!alive);
        // Needs both a local player who may vote and a living target. The local player's own card
        // follows the same rule.
        if (engine::Button* b = c.button.Get()) b->SetInteractable(canVote && alive);
    }
    if (engine::Button* skip = skip_.Get()) {
        skip->GetGameObject().SetActive(canVote);
        skip->SetInteractable(canVote);
    }
    std::string hint;
    if (phase == MeetingPhase::Discussion) hint = "Talk it over: the vote opens when the discussion ends";
    // Being dead is tested before having voted, so a player who votes and is then no longer alive
    // in the roll gets the ghost line.
    if (phase == MeetingPhase::Voting) hint = !localAlive ? "Ghosts do not vote" : voted ? "You voted" : "Choose a player to vote out, or skip";
    hint_.Get()->SetText(hint);

    // Both strings stay empty outside the Result phase, which wipes the previous meeting's outcome
    // when the next one opens.
    std::string result, confirm;
    if (phase == MeetingPhase::Result) {
        const std::string colour = colourOf(meeting.outcome);
        // An outcome of 0 passes an empty colour, which is how EjectLine is told that nobody was
        // ejected.
        result = EjectLine(meeting.outcome ? colour : std::string());
        NetworkedPlayerBase* ejected = network && meeting.outcome ? network->GetPlayerById(meeting.outcome) : nullptr;
        // The role is shown only if the meeting itself carries the confirm setting and the ejected
        // player can still be found in the room; otherwise the line stays empty.
        if (meeting.confirmEjects && ejected) confirm = ConfirmLine(colour, ejected->Type() == playerType::Imposter);
    }
    result_.Get()->SetText(result);
    confirm_.Get()->SetText(confirm);
    // The two sides are equal exactly when the layer is in the wrong state: shown during the
    // result, or hidden in another phase.
    if (GameObject* cards = cardsRoot_.Get(); cards && cards->ActiveSelf() == (phase == MeetingPhase::Result))
        cards->SetActive(phase != MeetingPhase::Result);
}

// Also false before Start has built the screen, as the reference is still empty then.
bool MeetingScreen::Shown() const {
    const GameObject* screen = screen_.Get();
    return screen && screen->ActiveSelf();
}
// This and the three getters after it return the text now on the widget, or an empty string when
// the widget does not exist. They go through Refresh or StepPrompt for their content, so they lag
// the service until the next Update.
std::string MeetingScreen::Title() const {
    return title_.Get() ? title_.Get()->GetText() : "";
}
std::string MeetingScreen::Timer() const {
    return timer_.Get() ? timer_.Get()->GetText() : "";
}
std::string MeetingScreen::Prompt() const {
    return prompt_.Get() ? prompt_.Get()->GetText() : "";
}
std::string MeetingScreen::Result() const {
    return result_.Get() ? result_.Get()->GetText() : "";
}

}  // namespace game
