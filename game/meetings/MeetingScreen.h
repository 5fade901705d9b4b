// What a player sees of meetings in the match: the prompt near a body or the emergency button
// ("Press F to report", "Press F to call a meeting") whose use key asks the host, the reason of a
// refused call, and the meeting screen: every player with colour, name and shape mark (the dead
// crossed out, the caller marked, who has voted), the discussion and voting timers, the vote
// buttons of a living player, and the count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/meetings/MeetingTexts.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class World;
}  // namespace engine

namespace game {

class MeetingService;

class MeetingScreen : public engine::Component {
public:
    static void Register(engine::World& world);

    std::string _reportMessage = "Press F to report";
    std::string _callMessage = "Press F to call a meeting";
    float _noticeSeconds = 3.f;

    // For tests and pictures: what is on screen now.
    bool Shown() const;
    std::string Title() const;
    std::string Timer() const;
    std::string Prompt() const;
    std::string Result() const;
    std::size_t Cards() const { return cards_.size(); }
    // The local player's vote, as its button press sends it (0: skip).
    void VoteFor(std::uint8_t choice);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Card {
        std::uint8_t player = 0;
        engine::Ref<engine::Button> button;
        engine::Ref<engine::Text> name;
        engine::Ref<engine::Text> status;
        engine::Ref<engine::GameObject> strike;
    };
    MeetingService* Service() const;
    void BuildScreen();
    void BuildCards();
    void Refresh();
    void StepPrompt();
    void ShowNotice(const std::string& text);

    PlayerMarks marks_;
    engine::Ref<engine::GameObject> screen_;
    engine::Ref<engine::GameObject> cardsRoot_;
    engine::Ref<engine::Text> title_, subtitle_, timer_, hint_, result_, confirm_, prompt_, notice_;
    engine::Ref<engine::Button> skip_;
    std::vector<Card> cards_;
    std::uint8_t builtFor_ = 0;  // the meeting the cards were made for
    float noticeLeft_ = 0.f;
    std::uint64_t refusedSub_ = 0;
    float askedAgo_ = 10.f;  // seconds since the use key last asked the host
};

}  // namespace game
