// The save-problem notice on screen: a short line across the top of the screen, over the loader,
// every menu and the HUD, for a few seconds of real time. The save manager hands it its text when
// the save file was found damaged or a write starts to fail; it lives on an object of its own that
// survives scene loads, so a notice raised while the game starts is still read on the main menu
// or in the match the game opens on.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/saving/SaveNotice.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game::ui {

// The shown notice: its panel and text, and how long it stays.
class SaveNoticeView : public engine::Component {
public:
    static constexpr float kShownSeconds = 10.f;

    void Show(const std::string& text);
    bool Showing() const;
    const std::string& ShownText() const { return shown_; }

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::GameObject> _panel;
    engine::Ref<engine::Text> _text;
    std::string shown_;
    float left_ = 0.f;
};

// The world's provider of the notice ("the save-problem notice"), registered with the screens.
class SaveNoticeBoard final : public ISaveNotice {
public:
    explicit SaveNoticeBoard(engine::World& world) : world_(world) {}
    static void Install(engine::World& world);
    void ShowSaveNotice(const std::string& text) override;
    // The view, once a notice was shown (null before).
    SaveNoticeView* View() const { return view_.Get(); }

private:
    engine::World& world_;
    engine::Ref<SaveNoticeView> view_;
};

}  // namespace game::ui
