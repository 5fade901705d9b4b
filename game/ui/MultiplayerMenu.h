// The online part of the main menu: the connection state, the region with its ping and the region
// choice, room creation, the public room list and joining by name; a joined room walks into the
// lobby scene. Every failure of the room service is shown in the message box.
#pragma once

#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/runtime/Timer.h"
#include "game/ui/MenuRules.h"
#include "net/client/ClientTypes.h"

namespace engine {
class World;
class GameObject;
class Text;
class Dropdown;
class InputField;
class ScrollRect;
}  // namespace engine

namespace game {
class NetworkManager;
}

namespace game::ui {

class MultiplayerMenu;

// One row of the public room list.
class MultiplayerRoomUI : public engine::Component {
public:
    net::RoomListEntry _info;
    engine::Ref<engine::Text> _name, _tasks, _impostors, _crewmates, _currentPlayers, _maxPlayers;
    engine::Ref<MultiplayerMenu> _menu;

    const net::RoomListEntry& Info() const { return _info; }
    void Setup(MultiplayerMenu& menu, const net::RoomListEntry& info);
    void Join();
};

class MultiplayerMenu : public engine::Component {
public:
    enum class optionsMenu { Online = 0, Offline = 1, CreateRoom = 2, FindRoom = 3, JoinRoom = 4 };

    static void Register(engine::World& world);

    engine::Ref<engine::InputField> _roomField;
    engine::Ref<engine::GameObject> _onlineOptions, _offlineOptions, _createRoomOptions, _findRoomOptions,
        _joinRoomOptions;
    Kelvane::Utilities::Timer _pingRefreshRate{3.f};
    engine::Ref<engine::Text> _selectedRegion, _ping, _status;
    engine::Ref<engine::Dropdown> _regionsDropdown;
    engine::Ref<MultiplayerRoomUI> _roomUITemplate;
    engine::Ref<engine::ScrollRect> _roomList;
    bool _readyToCreateRoom = false;

    // Buttons.
    void GoOnline();
    void GoOffline();
    void ShowOptions(optionsMenu options);
    void ShowOptionsIndex(std::int32_t options) { ShowOptions(static_cast<optionsMenu>(options)); }
    void CreateRoom();
    void ConfirmCreateRoom();
    void FindRoom();
    void JoinRoom();
    void CofirmJoinRoom();
    void CofirmJoinRoomNamed(const std::string& name);
    void JoinRandomRoom();
    void PasteFromClipboard();
    void Quit();
    void OnRegionSelected(std::int32_t region);
    // Back to the title of the main menu.
    void Back();

    optionsMenu CurrentMenu() const { return _currentMenu; }
    const RoomNamePool& RoomNames() const { return names_; }
    // Rows in use by room name.
    const std::map<std::string, engine::Ref<MultiplayerRoomUI>>& Rows() const { return _useRoomPool; }
    const std::vector<net::RegionInfo>& Regions() const { return _regions; }

    // The room service's listing (the menu hooks it on the room client; tests may call it).
    void OnRoomListUpdate(const std::vector<net::RoomListEntry>& changed);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    // The connection's round trip to its region in whole milliseconds (0 while not connected).
    int RoundTripMs();
    // Puts the choices in the drop-down (its options rebuilt only when their texts change).
    void ShowRegionChoices(const RegionChoices& choices);
    void Build();
    engine::GameObject* BuildPanel(engine::GameObject& root, const std::string& name, const std::string& title);
    NetworkManager* Network() const;
    void Subscribe(NetworkManager& network);
    void RefreshRegions();
    void RefreshRegionData();
    void RefreshPing();
    void UpdateRow(const net::RoomListEntry& room);
    void ClearRoomList();
    void OnRoomJoined();
    void OnDisconnected(net::DisconnectCause cause);
    void OnRoomFailed(const std::string& message);
    void ShowMessage(const std::string& message);

    std::deque<engine::Ref<MultiplayerRoomUI>> _availableRoomsPool;
    std::map<std::string, engine::Ref<MultiplayerRoomUI>> _useRoomPool;
    RoomNamePool names_;
    optionsMenu _currentMenu = optionsMenu::Online;
    std::vector<net::RegionInfo> _regions;
    std::mt19937 random_{std::random_device{}()};
    engine::Ref<NetworkManager> subscribed_;
    std::vector<std::pair<int, engine::SubscriptionId>> subscriptions_;
    bool waitingRegions_ = false;
    bool started_ = false;
};

}  // namespace game::ui
