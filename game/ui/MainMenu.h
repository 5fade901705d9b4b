// The main menu: the title with the campaign level picker and the version line, and the panels it
// switches between (title, store, multiplayer). Play starts the campaign at the chosen level.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class World;
class GameObject;
class Text;
}  // namespace engine

namespace game::ui {

class MainMenu : public engine::Component {
public:
    enum class menuType { Title = 0, Levelup = 1, Store = 2, Pause = 3, Multiplayer = 4 };

    static void Register(engine::World& world);

    engine::Ref<engine::Text> _gameVersion;
    std::string _gameVersionFormat = "Ver. {0}";
    engine::Ref<engine::GameObject> _titleMenu;
    engine::Ref<engine::GameObject> _storeMenu;
    engine::Ref<engine::GameObject> _pauseMenu;
    engine::Ref<engine::GameObject> _multiplayerMenu;
    engine::Ref<engine::Text> _selectedLevelText;
    engine::Ref<engine::Text> _levelPowerText;
    std::int32_t _selectedLevel = 1;

    void OpenMenu(menuType type);
    void OpenMenuIndex(std::int32_t type) { OpenMenu(static_cast<menuType>(type)); }
    void SwitchLevel(bool next);
    // Leaves online play (the network manager goes) and plays the campaign at the chosen level.
    void Play();
    // Opens the settings menu over the title.
    void OpenSettings();
    menuType Current() const { return current_; }
    int SelectedLevel() const { return _selectedLevel; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Build();
    void RefreshLevelTexts();
    int SavedLevel() const;
    menuType current_ = menuType::Title;
    // The on-screen controls, put away while the menu (over the station's backdrop) is up.
    engine::Ref<engine::Component> hiddenRig_;
};

}  // namespace game::ui
