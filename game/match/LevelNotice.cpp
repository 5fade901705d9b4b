/*
 * Shows a line of text on a canvas of its own and takes it away after a set time. Show makes the
 * canvas, attaches the component and hands over the text; Start then builds the band and the text
 * from it and starts the routine that waits and destroys the object.
 */
#include "game/match/LevelNotice.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace game {

void LevelNotice::Register(engine::World& world) {
    world.Types()
        .Register<LevelNotice>("LevelNotice")
        .Field("_message", &LevelNotice::_message)
        .Field("_seconds", &LevelNotice::_seconds);
}

LevelNotice* LevelNotice::Show(engine::World& world, const std::string& message) {
    engine::Canvas* canvas = engine::CreateCanvas(world, "Level Notice", 40);
    auto* notice = canvas->GetGameObject().AddComponent<LevelNotice>();
    // Start reads the text once, when it builds the label, so it must be in place before then.
    notice->_message = message;
    return notice;
}

void LevelNotice::Start() {
    using engine::UiPlace;
    using engine::Vector2;
    engine::World& world = GetWorld();
    // Low in the middle, between the stick and the buttons, clear of the task list and the map.
    engine::Image* band = engine::CreatePanel(world, GetGameObject(), "Band",
                                              UiPlace{Vector2{0.5f, 1.f}, Vector2{0.f, -150.f}, Vector2{700.f, 52.f}},
                                              engine::Color{0.09f, 0.11f, 0.19f, 0.86f});
    engine::CreateText(world, band->GetGameObject(), "Message", _message,
                       UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{680.f, 44.f}}, 22.f);
    StartRoutine(Expire());
}

engine::Routine LevelNotice::Expire() {
    co_await engine::RealSeconds{_seconds};
    // The band and its text were created under this object, so they go with it.
    GetWorld().Destroy(&GetGameObject());
}

}  // namespace game
