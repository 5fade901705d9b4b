// The one place a player's command of the frame is taken: the player's current source is asked
// once per frame, and everything that reads the player that frame (its own step, the locomotion
// kit's input handler, the match controller's pause key) sees the same command. Switching the
// source is one call; while the game is paused or a task station is open only the escape press
// gets through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/locomotion/InputSource.h"
#include "game/match/PlayerCommand.h"
#include "game/player/PlayerCommandSources.h"

namespace engine {
class World;
}

namespace game {

class PlayerCommandInput final : public engine::IInputSource {
public:
    explicit PlayerCommandInput(engine::World& world) : world_(world) {}

    // Null: the player stands and presses nothing (a copy of a player owned elsewhere).
    void SetSource(std::shared_ptr<IPlayerCommandSource> source);
    IPlayerCommandSource* Source() const { return source_.get(); }
    // The keys the locomotion kit's abilities name ("F") are matched to the presses by these.
    void SetKeys(const CommandKeys& keys) { keys_ = keys; }
    void SetPaused(bool paused) { paused_ = paused; }
    // Asked every frame: while it answers true an open station has the controls, and only the
    // escape press (which closes the station) reaches the player.
    void SetStationGate(std::function<bool()> stationOpen) { stationOpen_ = std::move(stationOpen); }
    bool Paused() const { return paused_; }

    // This frame's command (the source is asked on the frame's first read).
    const PlayerCommand& Current() const;

    // The locomotion kit's view of the same command.
    engine::Vector2 MoveVector() const override { return Current().move; }
    engine::Vector2 LookDelta() const override { return Current().look; }
    bool GetKeyDown(std::string_view key) const override;
    // Commands carry presses, not held buttons.
    bool GetKey(std::string_view) const override { return false; }

private:
    engine::World& world_;
    std::shared_ptr<IPlayerCommandSource> source_;
    CommandKeys keys_;
    bool paused_ = false;
    std::function<bool()> stationOpen_;
    mutable PlayerCommand current_;
    mutable std::int64_t frame_ = -1;
};

}  // namespace game
