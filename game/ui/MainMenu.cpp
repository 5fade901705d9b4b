/*
 * Builds the title screen and the store layer in code, switches between the menu's panels and
 * starts the campaign at the picked level. Awake builds the layout, then Start hides the touch
 * controls, fills the texts and opens the first panel. The buttons made in Build call back into
 * OpenMenu, SwitchLevel, OpenSettings and Play. They share _selectedLevel: SwitchLevel changes it,
 * RefreshLevelTexts shows it and Play hands it on.
 */
#include "game/ui/MainMenu.h"

#include "engine/core/Version.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/CampaignProviders.h"
#include "game/match/GameInstall.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/settings/LevelsSettings.h"
#include "game/settings/MainSettings.h"
#include "game/ui/MenuRules.h"
#include "game/ui/MenuWindows.h"
#include "game/ui/ScreenKit.h"
#include "game/ui/SettingsMenu.h"
#include "game/ui/store/StoreScreen.h"

namespace game::ui {

using namespace engine;

// The name "OpenMenu" is bound to OpenMenuIndex, which takes the panel as a plain integer: 2 opens
// the store.
void MainMenu::Register(World& world) {
    world.Types()
        .Register<MainMenu>("MainMenu")
        .Field("_gameVersion", &MainMenu::_gameVersion)
        .Field("_gameVersionFormat", &MainMenu::_gameVersionFormat)
        .Field("_titleMenu", &MainMenu::_titleMenu)
        .Field("_storeMenu", &MainMenu::_storeMenu)
        .Field("_pauseMenu", &MainMenu::_pauseMenu)
        .Field("_multiplayerMenu", &MainMenu::_multiplayerMenu)
        .Field("_selectedLevelText", &MainMenu::_selectedLevelText)
        .Field("_levelPowerText", &MainMenu::_levelPowerText)
        .Method("OpenMenu", &MainMenu::OpenMenuIndex)
        .Method("SwitchLevel", &MainMenu::SwitchLevel)
        .Method("Play", &MainMenu::Play)
        .Method("OpenSettings", &MainMenu::OpenSettings);
}

// A title panel already set means the layout exists, and building would overwrite its references.
// Done in Awake so that Start finds the texts it fills.
void MainMenu::Awake() {
    if (!_titleMenu) Build();
}

// Stores the references that Start, OpenMenu and RefreshLevelTexts use later. The pause and
// multiplayer panels are not made here, and OpenMenu skips whichever reference is empty.
void MainMenu::Build() {
    World& world = GetWorld();
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Main Menu Canvas", 10);
    GameObject& root = canvas->GetGameObject();

    // The station turns slowly behind the title (the scene's backdrop), seen through its shade.
    GameObject* title = MakeLayer(root, "Title", Color{0.03f, 0.04f, 0.09f, 0.55f});
    _titleMenu = Ref<GameObject>(title);
    MakeText(*title, "Name", "<b>CREWFALL</b>", At(Vector2{0.5f, 0.f}, 0.f, 40.f, 900.f, 120.f), 96.f, true);
    MakeText(*title, "Tagline", "<color=#ffb02eff>Keep the station running. Trust nobody.</color>",
             At(Vector2{0.5f, 0.f}, 0.f, 150.f, 900.f, 40.f), 26.f);

    // The campaign's level picker in the middle.
    GameObject& picker =
        CreatePanel(world, *title, "Level Picker", Centered(-230.f, 40.f, 520.f, 300.f))->GetGameObject();
    MakeText(picker, "Caption", "Campaign", At(Vector2{0.5f, 0.f}, 0.f, 16.f, 480.f, 40.f), 26.f, true);
    MakeButton(picker, "Previous Level", "<", At(Vector2{0.f, 0.f}, 24.f, 70.f, 80.f, 80.f),
               [this] { SwitchLevel(false); });
    MakeButton(picker, "Next Level", ">", At(Vector2{1.f, 0.f}, -24.f, 70.f, 80.f, 80.f),
               [this] { SwitchLevel(true); });
    _selectedLevelText =
        Ref<Text>(MakeText(picker, "Level", "Level 1", At(Vector2{0.5f, 0.f}, 0.f, 70.f, 300.f, 50.f), 40.f, true));
    // "Level power 125": a caption and the number the menu writes, side by side under the level.
    Text* powerCaption = MakeText(picker, "Power Caption", "Level power",
                                  At(Vector2{0.5f, 0.f}, -64.f, 122.f, 180.f, 30.f), 22.f);
    // The caption's box ends at -64 + 90 = 26 and the number's begins at 90 - 60 = 30, so right
    // and left alignment keep them 4 units apart however many digits there are.
    powerCaption->_alignment = int(TextAnchor::MiddleRight);
    Text* power = MakeText(picker, "Power", "", At(Vector2{0.5f, 0.f}, 90.f, 122.f, 120.f, 30.f), 22.f, true);
    power->_alignment = int(TextAnchor::MiddleLeft);
    _levelPowerText = Ref<Text>(power);
    MakeButton(picker, "Play", "PLAY", At(Vector2{0.5f, 1.f}, 0.f, -24.f, 300.f, 84.f), [this] { Play(); });

    // The other ways out of the title, a column on the right.
    GameObject& column =
        CreatePanel(world, *title, "Options", Centered(290.f, 40.f, 360.f, 380.f))->GetGameObject();
    // The order matters: the switch below picks each action by the same index, and the last label
    // falls to the default case.
    const char* labels[] = {"Online", "Store", "Settings", "Exit"};
    for (int i = 0; i < 4; ++i) {
        // Each button is 72 tall with a gap of 16, so the fourth runs from 24 + 264 = 288 to 360
        // and still fits the 380 panel.
        UiPlace place = At(Vector2{0.5f, 0.f}, 0.f, 24.f + i * 88.f, 300.f, 72.f);
        std::function<void()> action;
        switch (i) {
            case 0: action = [this] { OpenMenu(menuType::Multiplayer); }; break;
            case 1: action = [this] { OpenMenu(menuType::Store); }; break;
            case 2: action = [this] { OpenSettings(); }; break;
            default: action = [this] {
                // Without a confirmation window the Exit button does nothing.
                if (ExitConfirmationWindow* w = ExitConfirmationWindow::Instance(GetWorld())) w->TryExit();
            };
        }
        MakeButton(column, std::string(labels[i]) + " Button", labels[i], place, std::move(action));
    }
    Text* version = MakeText(*title, "Version", "", At(Vector2{0.f, 1.f}, 24.f, -16.f, 300.f, 32.f), 22.f);
    version->_alignment = int(TextAnchor::MiddleLeft);
    _gameVersion = Ref<Text>(version);

    // The store: the hat and colour shops with the character preview.
    GameObject* store = MakeLayer(root, "Store", Color{0.03f, 0.04f, 0.09f, 1.f});
    _storeMenu = Ref<GameObject>(store);
    StoreScreen::Build(*store, [this] { OpenMenu(menuType::Title); });
}

// Shows again the touch controls that Start hid. The reference is held as a plain Component, so it
// is cast back; the cast gives null when nothing was hidden.
void MainMenu::OnDestroy() {
    if (auto* rig = dynamic_cast<engine::TouchControlRig*>(hiddenRig_.Get())) rig->Show(true);
}

// The highest level the picker may reach. It is at least 1, even with no progress provider or a
// saved value below 1.
int MainMenu::SavedLevel() const {
    ICampaignProgress* progress = GetWorld().Provider<ICampaignProgress>(kCampaignProgressName);
    return progress ? std::max(1, progress->SavedPlayerLevel()) : 1;
}

void MainMenu::Start() {
    // The station shows through the title, and the match's stick and buttons would show with it.
    if (engine::TouchControlRig* rig = engine::TouchKit::Of(GetWorld()).ActiveRig()) {
        // Remembered so that OnDestroy restores this same rig, whichever one is active by then.
        hiddenRig_ = engine::Ref<engine::Component>(rig);
        rig->Show(false);
    }
    if (Text* v = _gameVersion.Get()) {
        // The format is a field the scene can set, not a compile-time constant, hence
        // fmt::runtime; a malformed format throws here.
        v->SetText(fmt::format(fmt::runtime(_gameVersionFormat), engine::kProjectVersion));
    }
    // Set before the refresh, which reads it: the picker opens on the saved level.
    _selectedLevel = SavedLevel();
    RefreshLevelTexts();
    // Back from a match whose server died: straight to the online menu, which says what happened.
    RoomSession* network = RoomSession::Of(GetWorld());
    OpenMenu(network && !network->MovedNotice().empty() ? menuType::Multiplayer : menuType::Title);
}

void MainMenu::RefreshLevelTexts() {
    if (Text* t = _selectedLevelText.Get()) t->SetText("Level " + std::to_string(_selectedLevel));
    if (Text* t = _levelPowerText.Get()) {
        // The campaign generator's difficulty budget for the level, the number the player weighs.
        const LevelsSettings* levels = LevelsSettings::Instance(GetWorld());
        // Without level settings the number is left blank.
        t->SetText(levels ? std::to_string(levels->GetLevelPower(_selectedLevel)) : std::string());
    }
}

// Each panel is compared with the requested type, so opening one closes the others. Levelup has no
// panel among these, so asking for it hides all four.
void MainMenu::OpenMenu(menuType type) {
    current_ = type;
    if (GameObject* o = _titleMenu.Get()) o->SetActive(type == menuType::Title);
    if (GameObject* o = _storeMenu.Get()) o->SetActive(type == menuType::Store);
    if (GameObject* o = _pauseMenu.Get()) o->SetActive(type == menuType::Pause);
    if (GameObject* o = _multiplayerMenu.Get()) o->SetActive(type == menuType::Multiplayer);
}

// The ui:: prefix is needed because this member hides the free function of the same name. The
// saved level is read afresh on each press and caps the step.
void MainMenu::SwitchLevel(bool next) {
    _selectedLevel = ui::SwitchLevel(_selectedLevel, next, SavedLevel());
    RefreshLevelTexts();
}

// Leaves current_ and the panels as they are, so the same panel is there when the settings close.
void MainMenu::OpenSettings() {
    if (SettingsMenu* settings = SettingsMenu::Instance(GetWorld())) settings->Show(true);
}

// Ends online play first if there is a session, then records the level and starts the campaign
// with the same number. The level is not checked here: Start and SwitchLevel keep it between 1 and
// the saved level.
void MainMenu::Play() {
    World& world = GetWorld();
    if (RoomSession* network = RoomSession::Of(world)) network->EndOnlinePlay();
    LevelManager::SetSelectedLevel(world, _selectedLevel);
    StartCampaign(world, _selectedLevel);
}

}  // namespace game::ui
