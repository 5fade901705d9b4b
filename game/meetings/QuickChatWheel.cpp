/*
 * Draws the chat button, the log and the ring of choices, and steps a player through filling a
 * phrase. OpenWheel shows the phrases; Pick stores one and calls NextSlot, which shows a ring for
 * the next empty slot or sends at once; a choice from that ring comes back through Fill. The state
 * between clicks is picked_ and colour_, where 0 means not chosen yet. Send hands the finished
 * line to QuickChat and closes the wheel. Update hides button, wheel and log text when chat is not
 * usable.
 */
#include "game/meetings/QuickChatWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/meetings/MeetingService.h"
#include "game/meetings/MeetingTexts.h"
#include "game/meetings/QuickChat.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/ui/ScreenKit.h"

namespace game {

using engine::Color;
using engine::Vector2;

namespace {
constexpr float kCentreX = 640.f, kCentreY = 360.f;

NetworkedPlayerBase* Local(engine::World& world) {
    RoomSession* network = RoomSession::Of(world);
    return network ? network->LocalPlayer() : nullptr;
}
}  // namespace

void QuickChatWheel::Register(engine::World& world) {
    world.Types()
        .Register<QuickChatWheel>("QuickChatWheel")
        .Field("_buttonX", &QuickChatWheel::_buttonX)
        .Field("_buttonY", &QuickChatWheel::_buttonY)
        .Field("_logX", &QuickChatWheel::_logX)
        .Field("_logY", &QuickChatWheel::_logY)
        .Field("_logLines", &QuickChatWheel::_logLines);
}

void QuickChatWheel::Start() {
    engine::Canvas* canvas = ui::MakeScreenCanvas(GetGameObject(), "Quick Chat", 50);
    engine::GameObject& root = canvas->GetGameObject();
    root_ = engine::Ref<engine::GameObject>(&root);
    engine::Button* button = ui::MakeButton(root, "Chat", "Chat", ui::At(Vector2{0.f, 0.f}, _buttonX, _buttonY, 110.f, 56.f),
                                            [this] { Open() ? Close() : OpenWheel(); });
    button_ = engine::Ref<engine::GameObject>(&button->GetGameObject());
    engine::Text* log = ui::MakeText(root, "Log", "", ui::At(Vector2{0.f, 0.f}, _logX, _logY, 600.f, 22.f * _logLines), 18.f);
    log->_alignment = int(engine::TextAnchor::LowerLeft);
    log->_color = Color{0.86f, 0.9f, 1.f, 1.f};
    // The log covers a strip 600 wide, so it must not catch clicks meant for what lies beneath.
    log->_raycastTarget = false;
    log_ = engine::Ref<engine::Text>(log);
    engine::GameObject* wheel = ui::MakeLayer(root, "Wheel", Color{0.f, 0.f, 0.02f, 0.7f});
    wheel_ = engine::Ref<engine::GameObject>(wheel);
    wheel->SetActive(false);
}

bool QuickChatWheel::Open() const {
    const engine::GameObject* wheel = wheel_.Get();
    return wheel && wheel->ActiveSelf();
}

bool QuickChatWheel::Usable() const {
    engine::World& world = GetWorld();
    LevelManager* level = LevelManager::Instance(world);
    if (!level || !Local(world)) return false;
    if (level->GameMode() == gameMode::Lobby) return true;
    MeetingService* meetings = MeetingService::Of(world);
    // Close to the moments Refusal accepts, so the wheel is not offered when the host would turn a
    // line down for its timing; here a meeting also needs the Multiplayer mode.
    return level->GameMode() == gameMode::Multiplayer && meetings && HoldsMatch(meetings->Phase());
}

void QuickChatWheel::Close() {
    if (engine::GameObject* ring = ring_.Get()) GetWorld().Destroy(ring);
    ring_ = {};
    // Back to no phrase, so a later Fill finds nothing to send; colour_ may stay, since Pick
    // resets it.
    picked_ = 0;
    if (engine::GameObject* wheel = wheel_.Get()) wheel->SetActive(false);
}

void QuickChatWheel::Ring(const std::vector<std::pair<std::string, std::uint8_t>>& choices, bool phrases) {
    engine::GameObject* wheel = wheel_.Get();
    if (!wheel) return;
    if (engine::GameObject* old = ring_.Get()) GetWorld().Destroy(old);
    engine::GameObject* ring = ui::MakeLayer(*wheel, "Ring");
    ring_ = engine::Ref<engine::GameObject>(ring);
    wheel->SetActive(true);
    // Evenly around the screen's centre, the first at the top; wider for the phrases.
    const float rx = phrases ? 330.f : 380.f, ry = phrases ? 200.f : 250.f;
    const float w = phrases ? 300.f : 170.f;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Angle 0 is the top and angles grow clockwise. With four rooms, i = 1 gives a quarter
        // turn: x = 640 + 380 - 85 = 935 and y = 360 - 26 = 334, right of the centre. Half the
        // width and half the height (26) come off to centre the button on its point. An empty list
        // never reaches the division and leaves just the Close button.
        const float a = 2.f * 3.14159265f * static_cast<float>(i) / static_cast<float>(choices.size());
        const float x = kCentreX + std::sin(a) * rx - w * 0.5f, y = kCentreY - std::cos(a) * ry - 26.f;
        const std::uint8_t value = choices[i].second;
        engine::Button* b = ui::MakeButton(*ring, "Choice " + std::to_string(i), choices[i].first,
                                           ui::At(Vector2{0.f, 0.f}, x, y, w, 52.f), [this, value, phrases] {
                                               if (phrases) {
                                                   Pick(value);
                                                   return;
                                               }
                                               Fill(value);
                                           });
        if (engine::Text* label = ui::ButtonLabel(*b)) label->_fontSize = 20.f;
    }
    ui::MakeButton(*ring, "Close", "Close", ui::At(Vector2{0.f, 0.f}, kCentreX - 60.f, kCentreY - 26.f, 120.f, 52.f),
                   [this] { Close(); });
}

void QuickChatWheel::OpenWheel() {
    QuickChat* chat = QuickChat::Of(GetWorld());
    if (!chat || !Usable()) return;
    std::vector<std::pair<std::string, std::uint8_t>> choices;
    for (const ChatPhrase& p : chat->Phrases()) {
        std::string text = p.text;
        // The slots read as blanks until they are filled.
        for (const char* slot : {"{colour}", "{room}"})
            if (std::size_t at = text.find(slot); at != std::string::npos) text.replace(at, std::string(slot).size(), "...");
        choices.emplace_back(text, p.id);
    }
    picked_ = 0;
    Ring(choices, true);
}

void QuickChatWheel::Pick(std::uint8_t id) {
    QuickChat* chat = QuickChat::Of(GetWorld());
    if (!chat || !chat->Phrase(id)) return;
    picked_ = id;
    // A colour left from an earlier phrase would make NextSlot skip the colour ring.
    colour_ = 0;
    NextSlot();
}

// What `value` means depends on the state: a player id while the colour is missing, else a room
// index. For a phrase with both slots, Fill(2) stores the colour and opens the room ring, then
// Fill(4) sends (2, 4). With {colour} alone, Fill(2) goes through NextSlot and sends (2, kNoRoom);
// with {room} alone, Fill(4) sends (0, 4).
void QuickChatWheel::Fill(std::uint8_t value) {
    QuickChat* chat = QuickChat::Of(GetWorld());
    const ChatPhrase* phrase = chat ? chat->Phrase(picked_) : nullptr;
    if (!phrase) return Close();
    // The colour comes first ("I saw {colour} near {room}"), then the room.
    if (phrase->NeedsColour() && colour_ == 0) {
        colour_ = value;
        NextSlot();
        return;
    }
    Send(colour_, value);
}

void QuickChatWheel::NextSlot() {
    engine::World& world = GetWorld();
    QuickChat* chat = QuickChat::Of(world);
    const ChatPhrase* phrase = chat ? chat->Phrase(picked_) : nullptr;
    if (!phrase) return Close();
    std::vector<std::pair<std::string, std::uint8_t>> choices;
    if (phrase->NeedsColour() && colour_ == 0) {
        RoomSession* network = RoomSession::Of(world);
        const PlayerMarks marks = PlayerMarks::Of(world);
        std::vector<NetworkedPlayerBase*> players = network ? network->PlayerInstances() : std::vector<NetworkedPlayerBase*>{};
        std::sort(players.begin(), players.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
        for (NetworkedPlayerBase* p : players)
            if (!p->Dead()) choices.emplace_back(marks.ColourName(p->Color()), p->Id());
    } else if (phrase->NeedsRoom()) {
        const std::vector<ChatRoom>& rooms = chat->Rooms();
        // The index is sent, not the name, so the machines must hold their rooms in the same
        // order.
        for (std::size_t i = 0; i < rooms.size(); ++i) choices.emplace_back(rooms[i].name, static_cast<std::uint8_t>(i));
    } else {
        // No slot is left: a phrase without any comes here straight from Pick, one with only a
        // colour after Fill.
        Send(colour_, kNoRoom);
        return;
    }
    Ring(choices, false);
}

void QuickChatWheel::Send(std::uint8_t colourOf, std::uint8_t room) {
    QuickChat* chat = QuickChat::Of(GetWorld());
    NetworkedPlayerBase* local = Local(GetWorld());
    if (chat && local && picked_) chat->Say(*local, picked_, colourOf, room);
    Close();
}

void QuickChatWheel::Update() {
    const bool usable = Usable();
    if (engine::GameObject* button = button_.Get(); button && button->ActiveSelf() != usable) button->SetActive(usable);
    // A meeting can end while the ring is open; without this it would stay on screen.
    if (!usable && Open()) Close();
    QuickChat* chat = QuickChat::Of(GetWorld());
    engine::Text* log = log_.Get();
    if (!chat || !log) return;
    std::string text;
    if (usable) {
        const auto& heard = chat->Heard();
        const std::size_t lines = static_cast<std::size_t>(std::max(1, _logLines));
        // Picks the newest lines: with 6 heard and 4 wanted, from = 2 and entries 2 to 5 are
        // joined. The minimum of 1 above keeps a negative _logLines from turning into a huge
        // size_t.
        const std::size_t from = heard.size() > lines ? heard.size() - lines : 0;
        for (std::size_t i = from; i < heard.size(); ++i) text += (text.empty() ? "" : "\n") + heard[i];
    }
    // The text is rebuilt on each update but set only when it has changed.
    if (log->GetText() != text) log->SetText(text);
}

}  // namespace game
