/*
 * Builds a five-row window of meeting settings in Start and redraws it from the room's properties
 * in each Update. A press goes through Change, which reads the room's options, steps one field and
 * publishes the whole set. No copy of the options is kept here, so a new value shows only once
 * Update reads it back from the room. Start has to add one entry per row to rows_ and controls_,
 * because Update indexes both by row number.
 */
#include "game/meetings/MeetingLobbyPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/network/RoomSession.h"
#include "game/ui/RoomSettingsUI.h"
#include "game/ui/ScreenKit.h"

namespace game {

using engine::Color;
using engine::Vector2;

namespace {
// The values double as loop indices in Start and Update and as positions from the top, so they
// have to run from 0 without gaps and agree with kRows.
enum Row { On, Discussion, Voting, Confirm, Emergency };

// The sum is made in int, so a step below zero clamps instead of wrapping round in eight bits: 0
// with a step of -15 gives 0, not 241.
std::uint8_t StepBy(std::uint8_t value, int step, int lo, int hi) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value) + step, lo, hi));
}
}  // namespace

void MeetingLobbyPanel::Register(engine::World& world) {
    world.Types().Register<MeetingLobbyPanel>("MeetingLobbyPanel");
}

// Changes and returns its own copy. The two switches flip whatever the step is, and a row outside
// the enum gives the options back unchanged.
MeetingOptions MeetingLobbyPanel::Stepped(MeetingOptions o, int row, int step) {
    switch (row) {
        case On: o.on = !o.on; break;
        case Discussion: o.discussionSeconds = StepBy(o.discussionSeconds, 15 * step, 0, 120); break;
        // One press moves 15 seconds. Voting stops at 15, so 30 goes to 15 and stays there on the
        // next press, while the discussion may go down to 0.
        case Voting: o.votingSeconds = StepBy(o.votingSeconds, 15 * step, 15, 120); break;
        case Confirm: o.confirmEjects = !o.confirmEjects; break;
        case Emergency: o.emergencyMeetings = StepBy(o.emergencyMeetings, step, 0, 9); break;
        default: break;
    }
    return o;
}

std::string MeetingLobbyPanel::RowText(const MeetingOptions& o, int row) {
    switch (row) {
        // The two switch rows leave out their state because the label on the button carries it;
        // GuestText adds it for those without the button.
        case On: return "Meetings";
        case Discussion: return "Discussion " + std::to_string(o.discussionSeconds) + " s";
        case Voting: return "Voting " + std::to_string(o.votingSeconds) + " s";
        case Confirm: return "Confirm ejects";
        case Emergency: return "Emergency meetings " + std::to_string(o.emergencyMeetings);
        default: return "";
    }
}

std::string MeetingLobbyPanel::GuestText(const MeetingOptions& o, int row) {
    switch (row) {
        case On: return std::string("Meetings ") + (o.on ? "on" : "off");
        case Confirm: return std::string("Confirm ejects ") + (o.confirmEjects ? "on" : "off");
        default: return RowText(o, row);
    }
}

void MeetingLobbyPanel::Start() {
    engine::World& world = GetWorld();
    engine::Canvas* canvas = ui::MakeScreenCanvas(GetGameObject(), "Meeting Settings", 12);
    // Beside the match settings window, left of the map and of the lobby's player list.
    engine::Image* panel = engine::CreatePanel(world, canvas->GetGameObject(), "Panel",
                                               ui::At(Vector2{0.f, 0.f}, 752.f, 136.f, 216.f, 300.f),
                                               Color{0.07f, 0.08f, 0.13f, 0.92f});
    panel->_cornerRadius = 16.f;
    engine::GameObject& p = panel->GetGameObject();
    panel_ = engine::Ref<engine::GameObject>(&p);
    engine::Text* caption = ui::MakeText(p, "Caption", "Meetings", ui::At(Vector2{0.f, 0.f}, 16.f, 12.f, 200.f, 34.f), 26.f, true);
    caption->_alignment = int(engine::TextAnchor::MiddleLeft);
    // Rows lie 48 apart from 54 down: row 4 starts at 246 and, being 44 high, ends at 290, inside
    // the panel's 300.
    for (int row = 0; row < kRows; ++row) {
        const float y = 54.f + static_cast<float>(row) * 48.f;
        engine::Text* text = ui::MakeText(p, "Row " + std::to_string(row), "", ui::At(Vector2{0.f, 0.f}, 12.f, y, 124.f, 44.f), 16.f);
        text->_alignment = int(engine::TextAnchor::MiddleLeft);
        rows_.emplace_back(text);
        // Each row's buttons get a layer of their own, so Update can hide them while the row's
        // text stays.
        engine::GameObject* controls = ui::MakeLayer(p, "Controls " + std::to_string(row));
        controls_.emplace_back(controls);
        const bool toggle = row == On || row == Confirm;
        if (toggle) {
            engine::Button* b = ui::MakeButton(*controls, "Switch", "", ui::At(Vector2{1.f, 0.f}, -10.f, y + 4.f, 70.f, 36.f),
                                               [this, row] { Change(row, 1); });
            switches_.emplace_back(ui::ButtonLabel(*b));
        } else {
            ui::MakeButton(*controls, "Less", "-", ui::At(Vector2{1.f, 0.f}, -46.f, y + 4.f, 34.f, 34.f),
                           [this, row] { Change(row, -1); });
            ui::MakeButton(*controls, "More", "+", ui::At(Vector2{1.f, 0.f}, -10.f, y + 4.f, 34.f, 34.f),
                           [this, row] { Change(row, 1); });
        }
    }
    // The rows were created with empty text; this fills them and sets which buttons show before
    // Start returns.
    Update();
}

// Steps from what the room holds now, not from the text on screen. The returned bool is not used,
// since Update redraws from the room either way.
void MeetingLobbyPanel::Change(int row, int step) {
    PublishMeetingOptions(GetWorld(), Stepped(RoomMeetingOptions(GetWorld()), row, step));
}

void MeetingLobbyPanel::Update() {
    // Shown with the match settings window: closed, or put away while the match counts down,
    // the meeting settings go with it.
    if (!lookedForSettings_) {
        lookedForSettings_ = true;  // the lobby's windows have all started by the first frame
        settingsWindow_ = engine::Ref<engine::Component>(GetWorld().FindObjectOfType<ui::RoomSettingsUI>());
    }
    // Without a settings window the cast gives null, and the panel keeps the active state it has.
    if (auto* window = dynamic_cast<ui::RoomSettingsUI*>(settingsWindow_.Get()))
        if (engine::GameObject* panel = panel_.Get(); panel && panel->ActiveSelf() != window->TweakingWindowShown())
            panel->SetActive(window->TweakingWindowShown());
    RoomSession* network = RoomSession::Of(GetWorld());
    const bool host = network && network->IsHost();
    const MeetingOptions options = RoomMeetingOptions(GetWorld());
    // A switch reads what it is now; a guest sees the same word without the button.
    const bool states[] = {options.on, options.confirmEjects};
    // The order of the states has to match the order in which Start filled switches_: Meetings
    // first, Confirm ejects second.
    for (std::size_t i = 0; i < switches_.size() && i < 2; ++i)
        if (engine::Text* label = switches_[i].Get()) label->SetText(states[i] ? "On" : "Off");
    for (int row = 0; row < kRows; ++row) {
        const std::string line = host ? RowText(options, row) : GuestText(options, row);
        if (engine::Text* text = rows_[row].Get(); text && text->GetText() != line) text->SetText(line);
        // The times and the allowance matter only with meetings on; only the host changes them.
        if (engine::GameObject* c = controls_[row].Get()) {
            // With meetings off the host keeps just the Meetings switch; the other four rows still
            // show their text but lose their buttons. A guest gets no buttons at all.
            const bool shown = host && (row == On || options.on);
            if (c->ActiveSelf() != shown) c->SetActive(shown);
        }
    }
}

}  // namespace game
