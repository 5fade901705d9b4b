// The player's command path: which source drives it, the bots' presses, and the local player's
// controls freezing while the match controller pauses the game.
#include "engine/core/World.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "game/match/LevelManager.h"
#include "game/network/MatchHold.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

CommandKeys NetworkedPlayer::Keys() const {
    CommandKeys keys;
    keys.kill = _killButton;
    keys.hide = _hideButton;
    keys.invisibility = _invisibleButton;
    // The use button shares the hide key ("Press F to activate").
    keys.use = _hideButton;
    return keys;
}

std::shared_ptr<IPlayerCommandSource> NetworkedPlayer::DefaultCommandSource() {
    if (_spawnedBot || _aiControlled) {
        BotCommands();
        return botCommands_;
    }
    // A human's copy on another machine is moved by its owner's messages, never by commands.
    if (!IsOwner()) return nullptr;
    return std::make_shared<HumanCommandSource>(GetWorld(), Keys());
}

BotCommandSource& NetworkedPlayer::BotCommands() {
    if (!botCommands_) botCommands_ = std::make_shared<BotCommandSource>();
    return *botCommands_;
}

const PlayerCommand& NetworkedPlayer::CurrentCommand() {
    // A meeting holds every player still, whatever drives it.
    if (MatchHold::Active(GetWorld())) return noCommand_;
    return commands_ ? commands_->Current() : noCommand_;
}

void NetworkedPlayer::SetCommandSource(std::shared_ptr<IPlayerCommandSource> source) {
    if (commands_) commands_->SetSource(std::move(source));
}

IPlayerCommandSource* NetworkedPlayer::CommandSource() const {
    return commands_ ? commands_->Source() : nullptr;
}

void NetworkedPlayer::SetAiControlled(bool flag) {
    if (_aiControlled == flag) return;
    _aiControlled = flag;
    SetCommandSource(DefaultCommandSource());
}

bool NetworkedPlayer::ActsHere() const {
    return botCommands_ && CommandSource() == botCommands_.get();
}

void NetworkedPlayer::PressKillInput() {
    if (!ActsHere()) {
        GetWorld().Logger().Warning(GetGameObject().Name() +
                                    ": kill press ignored, no bot drives this player");
        return;
    }
    botCommands_->PressKill();
}

void NetworkedPlayer::PressInvisibleInput() {
    if (!ActsHere()) {
        GetWorld().Logger().Warning(GetGameObject().Name() +
                                    ": invisibility press ignored, no bot drives this player");
        return;
    }
    botCommands_->PressInvisibility();
}

void NetworkedPlayer::PressHideInput(AiController* requester, HideAnswer callback) {
    if (!ActsHere()) {
        GetWorld().Logger().Warning(GetGameObject().Name() +
                                    ": hide press ignored, no bot drives this player");
        return;
    }
    // The press travels the command path and is taken next frame; its answer waits here, with
    // the controller that pressed, until the host's confirmation (a press to come out has none).
    botCommands_->PressHide();
    _hideInputCallback = std::move(callback);
    _aiRequester = requester;
}

void NetworkedPlayer::Start() {
    // The template's children (the hide ability's object) exist by now.
    InitHideAbility();
    // The local character's controls freeze while the game is paused; the match controller
    // announces the pause, it does not reach into the player.
    if (LevelManager* level = LevelManager::Instance(GetWorld())) {
        pauseSource_ = level;
        pauseSubscription_ = level->OnPause.Add([this](bool paused) { OnMatchPaused(paused); });
    }
    LinkTasks();
}

void NetworkedPlayer::OnMatchPaused(bool paused) {
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!level || level->Player() != &GetGameObject() || !commands_) return;
    commands_->SetPaused(paused);
    if (auto* handler = _locomotionHandler.Get()) handler->SetEnabled(!paused && IsOwner());
}

}  // namespace game
