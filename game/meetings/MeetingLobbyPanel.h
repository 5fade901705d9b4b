// The lobby's meeting settings beside the match settings: "Meetings" on or off, the discussion
// and voting times, "Confirm ejects" and the emergency meetings per player. The host changes them
// (room properties, MeetingOptions.h); the others see what the host chose.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/meetings/MeetingOptions.h"

namespace engine {
class Button;
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class MeetingLobbyPanel : public engine::Component {
public:
    static void Register(engine::World& world);

    // The host's steps of a setting (a press of - or +), kept in its range.
    static MeetingOptions Stepped(MeetingOptions options, int row, int step);
    // What row `row` reads ("Discussion time 30 s").
    static std::string RowText(const MeetingOptions& options, int row);
    // The same for a guest, who has no switches: "Meetings on".
    static std::string GuestText(const MeetingOptions& options, int row);
    static constexpr int kRows = 5;

    void Start() override;
    void Update() override;

private:
    void Change(int row, int step);
    engine::Ref<engine::GameObject> panel_;
    engine::Ref<engine::Component> settingsWindow_;  // the lobby's match settings, when it has them
    bool lookedForSettings_ = false;
    std::vector<engine::Ref<engine::Text>> rows_;
    std::vector<engine::Ref<engine::GameObject>> controls_;
    std::vector<engine::Ref<engine::Text>> switches_;  // the labels of the two switches
};

}  // namespace game
