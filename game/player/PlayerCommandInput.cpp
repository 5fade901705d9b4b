#include "game/player/PlayerCommandInput.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {

void PlayerCommandInput::SetSource(std::shared_ptr<IPlayerCommandSource> source) {
    source_ = std::move(source);
    // The new source speaks from the next read on, even within this frame.
    frame_ = -1;
}

const PlayerCommand& PlayerCommandInput::Current() const {
    const std::int64_t frame = world_.Time().FrameCount();
    if (frame == frame_) return current_;
    frame_ = frame;
    current_ = source_ ? source_->NextCommand() : PlayerCommand{};
    const bool station = !paused_ && stationOpen_ && stationOpen_();
    if (paused_ || station) {
        // The pause menu has the pad meanwhile (its start button still ends the pause); an open
        // station keeps it claimed, as its own pointer reads the stick and the south button.
        if (paused_) engine::Input::Of(world_).gamepadClaimed = false;
        // The pause key must still reach the match controller to end the pause, and the station
        // to close it.
        const bool escape = current_.escape;
        current_ = PlayerCommand{};
        current_.escape = escape;
    }
    return current_;
}

bool PlayerCommandInput::GetKeyDown(std::string_view key) const {
    const engine::KeyCode k = engine::KeyFromName(key);
    if (k == engine::KeyCode::None) return false;
    const PlayerCommand& c = Current();
    return (c.kill && k == keys_.kill) || (c.hide && k == keys_.hide) ||
           (c.invisibility && k == keys_.invisibility) || (c.use && k == keys_.use) ||
           (c.escape && k == keys_.escape);
}

}  // namespace game
