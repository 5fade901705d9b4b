#include "game/ui/SaveNotice.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void SaveNoticeBoard::Install(World& world) {
    SaveNoticeBoard& board = world.Registry().Emplace<SaveNoticeBoard>(world);
    world.Registry().Set<ISaveNotice>(&board);
}

void SaveNoticeBoard::ShowSaveNotice(const std::string& text) {
    world_.Logger().Info("Save notice on screen: " + text);
    if (!view_) {
        // A root object of its own, made on the first notice (the save loads before any scene).
        GameObject* object = world_.CreateObject("Save Notice");
        world_.DontDestroyOnLoad(object);
        view_ = Ref<SaveNoticeView>(object->AddComponent<SaveNoticeView>());
    }
    view_->Show(text);
}

void SaveNoticeView::Awake() {
    // Above the loader's bar (100) and every menu: the player must read it wherever it comes up.
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Save Notice Canvas", 110);
    // Top middle, between the HUD's pause button and task list on the left and its map on the
    // right; a sentence takes two lines.
    Image* panel =
        CreatePanel(GetWorld(), canvas->GetGameObject(), "Notice",
                    At(Vector2{0.5f, 0.f}, 0.f, 14.f, 460.f, 86.f), Color{0.55f, 0.32f, 0.05f, 0.94f});
    panel->_raycastTarget = false;  // a notice, not a control: taps go to the menu under it
    panel->_cornerRadius = 10.f;
    _panel = Ref<GameObject>(&panel->GetGameObject());
    _text =
        Ref<Text>(MakeText(panel->GetGameObject(), "Text", "", Centered(0.f, 0.f, 430.f, 78.f), 21.f, true));
    _text->_raycastTarget = false;
    _panel->SetActive(false);
}

void SaveNoticeView::Show(const std::string& text) {
    shown_ = text;
    left_ = kShownSeconds;
    if (Text* t = _text.Get()) t->SetText(text);
    if (GameObject* p = _panel.Get()) p->SetActive(true);
}

bool SaveNoticeView::Showing() const {
    GameObject* p = _panel.Get();
    return p && p->ActiveInHierarchy();
}

void SaveNoticeView::Update() {
    if (left_ <= 0.f) return;
    // Real time: a paused match does not keep the notice up for ever.
    left_ -= GetWorld().Time().UnscaledDeltaTime();
    if (left_ > 0.f) return;
    if (GameObject* p = _panel.Get()) p->SetActive(false);
}

}  // namespace game::ui
