// The quick chat's wheel and its log, in the lobby and in meetings: a "Chat" button opens a ring
// of the phrases; a phrase with a slot opens a second ring of the players' colours or the
// station's rooms; the choice goes to the host (QuickChat). The last lines heard are listed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class QuickChatWheel : public engine::Component {
public:
    static void Register(engine::World& world);

    // Where the button and the log stand (design pixels from the top left): the lobby and the
    // meeting screen lay them out apart.
    float _buttonX = 8.f, _buttonY = 600.f;
    float _logX = 150.f, _logY = 520.f;
    int _logLines = 4;

    bool Open() const;
    // Opens the wheel (its first ring), as the button does.
    void OpenWheel();
    // Picks phrase `id` (opens the second ring when it has a slot).
    void Pick(std::uint8_t id);

    void Start() override;
    void Update() override;

private:
    bool Usable() const;
    void Close();
    void Ring(const std::vector<std::pair<std::string, std::uint8_t>>& choices, bool phrases);
    void Send(std::uint8_t colourOf, std::uint8_t room);
    // A choice of the second ring: the colour, then (if the phrase has one) the room.
    void Fill(std::uint8_t value);
    void NextSlot();
    engine::Ref<engine::GameObject> root_, button_, wheel_, ring_;
    engine::Ref<engine::Text> log_;
    std::uint8_t picked_ = 0;
    std::uint8_t colour_ = 0;  // the colour slot, once chosen
};

}  // namespace game
