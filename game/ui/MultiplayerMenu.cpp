/*
 * Runs the online menu: five panels of which one shows at a time, a header with connection, region
 * and ping, and a live list of rooms. Buttons only send requests to the network manager; the
 * answers come back through the events hooked up in Subscribe, and those handlers switch panels,
 * report errors or load the next scene. Listing updates feed both the pool of free room names and
 * the rows on screen, which are reused rather than destroyed. Start must find or make the network
 * manager before it subscribes, and OnDestroy leaves the very manager that was subscribed to.
 */
#include "game/ui/MultiplayerMenu.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"
#include "game/network/BalancingManager.h"
#include "game/network/CustomRoomSettings.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomSettings.h"
#include "game/settings/MainSettings.h"
#include "game/ui/MainMenu.h"
#include "game/ui/MenuWindows.h"
#include "game/ui/RoomSettingsUI.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

namespace {

// The number may arrive as a byte, a 32-bit or a 16-bit integer, so each type is tried in turn. A
// missing key or another type gives an empty text and the column stays blank.
std::string ListedText(const net::RoomListEntry& room, const char* key) {
    const net::Value* v = room.properties.Find(std::string(key));
    if (!v) return {};
    if (const auto* b = v->TryGet<std::uint8_t>()) return std::to_string(*b);
    if (const auto* i = v->TryGet<std::int32_t>()) return std::to_string(*i);
    if (const auto* s = v->TryGet<std::int16_t>()) return std::to_string(*s);
    return {};
}

}  // namespace

// ---- a row of the room list ----

void MultiplayerRoomUI::Setup(MultiplayerMenu& menu, const net::RoomListEntry& info) {
    // Rows are reused for other rooms, so every text is written on each call, even with an empty
    // one; otherwise the last room's numbers would stay. The copy in _info is what Join reads
    // later.
    _menu = Ref<MultiplayerMenu>(&menu);
    _info = info;
    if (Text* t = _name.Get()) t->SetText(info.name);
    if (Text* t = _tasks.Get()) t->SetText(ListedText(info, RoomSettings::TOTAL_TASK_KEY));
    if (Text* t = _impostors.Get()) t->SetText(ListedText(info, RoomSettings::TOTAL_IMPOSTOR_KEY));
    if (Text* t = _crewmates.Get()) t->SetText(ListedText(info, RoomSettings::TOTAL_CREWMATES_KEY));
    if (Text* t = _currentPlayers.Get()) t->SetText(std::to_string(info.playerCount));
    if (Text* t = _maxPlayers.Get()) t->SetText(std::to_string(info.maxPlayers));
}

// Takes the same way in as a typed name, so the listed name goes through RoomNameFromTyped too.
void MultiplayerRoomUI::Join() {
    if (MultiplayerMenu* menu = _menu.Get()) menu->CofirmJoinRoomNamed(_info.name);
}

// ---- the menu ----

void MultiplayerMenu::Register(World& world) {
    // The name "ShowOptions" leads to ShowOptionsIndex, not to the ShowOptions that takes the
    // enum.
    world.Types()
        .Register<MultiplayerMenu>("MultiplayerMenu")
        .Field("_roomField", &MultiplayerMenu::_roomField)
        .Field("_onlineOptions", &MultiplayerMenu::_onlineOptions)
        .Field("_offlineOptions", &MultiplayerMenu::_offlineOptions)
        .Field("_createRoomOptions", &MultiplayerMenu::_createRoomOptions)
        .Field("_findRoomOptions", &MultiplayerMenu::_findRoomOptions)
        .Field("_joinRoomOptions", &MultiplayerMenu::_joinRoomOptions)
        .Field("_selectedRegion", &MultiplayerMenu::_selectedRegion)
        .Field("_ping", &MultiplayerMenu::_ping)
        .Field("_regionsDropdown", &MultiplayerMenu::_regionsDropdown)
        .Method("GoOnline", &MultiplayerMenu::GoOnline)
        .Method("GoOffline", &MultiplayerMenu::GoOffline)
        .Method("ShowOptions", &MultiplayerMenu::ShowOptionsIndex)
        .Method("CreateRoom", &MultiplayerMenu::CreateRoom)
        .Method("ConfirmCreateRoom", &MultiplayerMenu::ConfirmCreateRoom)
        .Method("FindRoom", &MultiplayerMenu::FindRoom)
        .Method("JoinRoom", &MultiplayerMenu::JoinRoom)
        .Method("CofirmJoinRoom", &MultiplayerMenu::CofirmJoinRoom)
        .Method("JoinRandomRoom", &MultiplayerMenu::JoinRandomRoom)
        .Method("PasteFromClipboard", &MultiplayerMenu::PasteFromClipboard)
        .Method("Quit", &MultiplayerMenu::Quit)
        .Method("OnRegionSelected", &MultiplayerMenu::OnRegionSelected);
    world.Types().Register<MultiplayerRoomUI>("MultiplayerRoomUI").Method("Join", &MultiplayerRoomUI::Join);
}

// Looked up on each call instead of kept, because Start may only just have made the manager. It
// can be null, so callers check it.
NetworkManager* MultiplayerMenu::Network() const { return NetworkManager::Instance(GetWorld()); }

// _onlineOptions stands for the whole set: when it is wired, nothing is built and the other fields
// have to be wired too.
void MultiplayerMenu::Awake() {
    if (!_onlineOptions) Build();
}

// All panels share one place and size, so they would cover each other; ShowOptions decides which
// one is active.
GameObject* MultiplayerMenu::BuildPanel(GameObject& root, const std::string& name, const std::string& title) {
    GameObject& panel =
        CreatePanel(GetWorld(), root, name, Centered(0.f, 30.f, 900.f, 480.f))->GetGameObject();
    MakeText(panel, "Caption", "<b>" + title + "</b>", At(Vector2{0.5f, 0.f}, 0.f, 14.f, 800.f, 56.f), 36.f, true);
    return &panel;
}

// Creates all five panels and stores each in the field that ShowOptions reads. The region list
// starts empty and is filled by RefreshRegions once the regions are known.
void MultiplayerMenu::Build() {
    World& world = GetWorld();
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Online Canvas", 20);
    GameObject* root = MakeLayer(canvas->GetGameObject(), "Online Menu", Color{0.03f, 0.04f, 0.09f, 1.f});

    // The header: what the connection is doing, the region and its ping.
    Text* status = MakeText(*root, "Status", "", At(Vector2{0.f, 0.f}, 24.f, 16.f, 560.f, 44.f), 26.f, true);
    status->_alignment = int(TextAnchor::MiddleLeft);
    _status = Ref<Text>(status);
    Text* region = MakeText(*root, "Region", "", At(Vector2{1.f, 0.f}, -200.f, 16.f, 160.f, 44.f), 26.f, true);
    _selectedRegion = Ref<Text>(region);
    _ping = Ref<Text>(MakeText(*root, "Ping", "", At(Vector2{1.f, 0.f}, -24.f, 16.f, 170.f, 44.f), 24.f));
    MakeButton(*root, "Back", "Back", At(Vector2{0.f, 1.f}, 24.f, -20.f, 200.f, 64.f), [this] { Back(); });

    // Offline: waiting for the room service, or asked to stay away from it.
    GameObject* offline = BuildPanel(*root, "Offline", "Offline");
    MakeText(*offline, "Hint", "Connect to the room service to play with others.", Centered(0.f, -40.f, 800.f, 60.f),
             26.f);
    MakeButton(*offline, "Go Online", "Go online", Centered(0.f, 80.f, 320.f, 80.f), [this] { GoOnline(); });
    _offlineOptions = Ref<GameObject>(offline);

    // Online: the region and the four ways into a room.
    GameObject* online = BuildPanel(*root, "Online", "Play online");
    Text* rl = MakeText(*online, "Region Label", "Region", At(Vector2{0.f, 0.f}, 60.f, 90.f, 200.f, 60.f), 26.f);
    rl->_alignment = int(TextAnchor::MiddleLeft);
    Dropdown* regions = CreateDropdown(world, *online, "Regions", At(Vector2{1.f, 0.f}, -60.f, 90.f, 520.f, 60.f), {});
    _regionsDropdown = Ref<Dropdown>(regions);
    // The order has to match the cases of the switch below, which picks each button's action by
    // the same index.
    const char* labels[] = {"Create room", "Find room", "Join by name", "Join random"};
    for (int i = 0; i < 4; ++i) {
        std::function<void()> action;
        switch (i) {
            case 0: action = [this] { CreateRoom(); }; break;
            case 1: action = [this] { FindRoom(); }; break;
            case 2: action = [this] { JoinRoom(); }; break;
            default: action = [this] { JoinRandomRoom(); };
        }
        // Lays the four buttons out two by two: 0 at (-200, -10), 1 at (200, -10), 2 at (-200,
        // 80), 3 at (200, 80). Buttons 360 wide with centres 400 apart leave a gap of 40.
        float x = (i % 2 == 0) ? -200.f : 200.f, y = (i < 2) ? -10.f : 80.f;
        MakeButton(*online, std::string(labels[i]) + " Button", labels[i], Centered(x, y, 360.f, 80.f), std::move(action));
    }
    MakeButton(*online, "Go Offline", "Go offline", At(Vector2{0.5f, 1.f}, 0.f, -16.f, 260.f, 56.f),
               [this] { GoOffline(); });
    _onlineOptions = Ref<GameObject>(online);

    // The match settings are chosen here already, before the room exists; the lobby takes them
    // into the room (and keeps a private room out of the list from its first moment).
    GameObject* create = BuildPanel(*root, "Create Room", "Create a room");
    GameObject* tweaker = world.CreateObject("Room Settings", &create->GetTransform());
    // This object is created bare, without the panel helpers, so it gets the panel's layer by
    // hand.
    tweaker->SetLayer(create->Layer());
    tweaker->AddComponent<RectTransform>()->Place(Vector2{0.5f, 0.f}, Vector2{0.f, 72.f}, Vector2{720.f, 300.f});
    tweaker->AddComponent<RoomSettingsUI>();
    MakeButton(*create, "Confirm", "Create", At(Vector2{0.5f, 1.f}, 0.f, -20.f, 320.f, 80.f), [this] { ConfirmCreateRoom(); });
    _createRoomOptions = Ref<GameObject>(create);

    GameObject* find = BuildPanel(*root, "Find Room", "Rooms");
    const char* heads[] = {"Room", "Tasks", "Impostors", "Crew", "Players"};
    // Each value is the row's own column in UpdateRow plus 20, the left edge of the list: 10
    // becomes 30, 280 becomes 300. Move both sets together or the heads no longer stand over their
    // numbers.
    const float cols[] = {30.f, 300.f, 420.f, 560.f, 660.f};
    for (int i = 0; i < 5; ++i) {
        Text* h = MakeText(*find, std::string(heads[i]) + " Head", heads[i], At(Vector2{0.f, 0.f}, cols[i], 74.f, 140.f, 30.f), 20.f);
        h->_alignment = int(TextAnchor::MiddleLeft);
        h->_color = Color{0.6f, 0.65f, 0.75f, 1.f};
    }
    _roomList = Ref<ScrollRect>(CreateScrollView(world, *find, "Room List", At(Vector2{0.f, 0.f}, 20.f, 108.f, 860.f, 356.f)));
    _findRoomOptions = Ref<GameObject>(find);

    GameObject* join = BuildPanel(*root, "Join Room", "Join by name");
    InputField* field = CreateInputField(world, *join, "Room Field", Centered(-90.f, -30.f, 480.f, 70.f), "Room name");
    field->_characterLimit = 12;
    field->_contentType = int(ContentType::Alphanumeric);
    // Enter joins the typed room, as the Join button does.
    field->GetGameObject().AddComponent<SubmitableTextField>()->_onSubmit.AddListener(
        [this](std::string typed) { CofirmJoinRoomNamed(typed); });
    _roomField = Ref<InputField>(field);
    MakeButton(*join, "Paste", "Paste", Centered(270.f, -30.f, 180.f, 70.f), [this] { PasteFromClipboard(); });
    MakeButton(*join, "Join", "Join", Centered(0.f, 90.f, 320.f, 80.f), [this] { CofirmJoinRoom(); });
    _joinRoomOptions = Ref<GameObject>(join);
}

// The first enable comes before Start, which chooses the first panel itself; started_ keeps this
// from running too early.
void MultiplayerMenu::OnEnable() {
    // Coming back to the online menu starts from its first panel again.
    if (!started_) return;
    NetworkManager* network = Network();
    // Being in a room does not count as online here, since these panels are for getting into one.
    const bool online = network && network->Client().IsConnectedAndReady() && !network->Client().InRoom();
    ShowOptions(online ? optionsMenu::Online : optionsMenu::Offline);
}

// The Offline panel is shown first so that a panel is up even if no network manager can be had and
// the method stops early. After that the name pool is filled before Subscribe, because listing
// updates change it.
void MultiplayerMenu::Start() {
    started_ = true;
    ShowOptions(optionsMenu::Offline);
    World& world = GetWorld();
    // Returning from online play finds no network manager: the menu brings a fresh one, which
    // reaches the room service the way the first one did.
    if (!Network() && world.Registry().Get<NetworkEnvironment>())
        world.CreateObject("NetworkManager")->AddComponent<NetworkManager>();
    // Asked again because the lines above may have just added one. It stays null when there was
    // none and no NetworkEnvironment is registered.
    NetworkManager* network = Network();
    if (!network) {
        if (Text* s = _status.Get()) s->SetText("Online play is not available");
        return;
    }
    const CustomRoomSettings* rooms = world.Registry().Get<CustomRoomSettings>();
    names_.Reset(SplitRoomNames(rooms ? rooms->RoomNames() : std::string()));
    if (Dropdown* d = _regionsDropdown.Get())
        d->onValueChanged.AddListener([this](int v) { OnRegionSelected(v); });
    Subscribe(*network);
    // Lets Update fill the region list at the first frame on which the regions are ready.
    waitingRegions_ = true;
    RefreshRegionData();
    if (const MainSettings* s = MainSettings::Instance(world))
        network->SetSendRate(s->GeneralNetworkSendRate(), s->NetworkSerializationRate());
    // Already there (the manager connected before this menu woke).
    if (network->Client().IsConnectedAndReady() && !network->Client().InRoom()) ShowOptions(optionsMenu::Online);
    // Back from a match whose server died, in the region's lobby on another server: its rooms,
    // and why the player is here.
    if (!network->MovedNotice().empty()) {
        // Comes after the choice of the Online panel above, which would otherwise replace the room
        // list. The notice is cleared after it is shown, so neither this nor the handler in
        // Subscribe shows it again.
        FindRoom();
        ShowMessage(network->MovedNotice());
        network->ClearMovedNotice();
    }
}

// Keeps the manager it subscribed to, since Network() may return another one or none when the menu
// goes. The number stored with each id tells OnDestroy which event the id belongs to and has to
// match the cases there.
void MultiplayerMenu::Subscribe(NetworkManager& network) {
    subscribed_ = Ref<NetworkManager>(&network);
    subscriptions_.push_back({0, network.OnRoomJoined.Add([this] { OnRoomJoined(); })});
    subscriptions_.push_back(
        {1, network.OnNetworkDisconnected.Add([this](net::DisconnectCause c) { OnDisconnected(c); })});
    // The regions panel opens here and not in GoOnline, so it appears when the manager reports it
    // and not on the press.
    subscriptions_.push_back({2, network.OnGoOnline.Add([this] {
                                  ShowOptions(optionsMenu::Online);
                                  RefreshRegionData();
                              })});
    subscriptions_.push_back({3, network.OnRoomFailed.Add([this](const std::string& m) { OnRoomFailed(m); })});
    // The lobby's server died under the menu and the network went to another one of the region.
    subscriptions_.push_back({4, network.OnMovedToAnotherServer.Add([this] {
                                  NetworkManager* n = Network();
                                  // Start may have shown and cleared the notice already; then
                                  // there is nothing left to tell.
                                  if (!n || n->MovedNotice().empty()) return;
                                  FindRoom();
                                  ShowMessage(n->MovedNotice());
                                  n->ClearMovedNotice();
                              })});
    // A single slot rather than a list of listeners: setting it replaces the previous receiver,
    // and OnDestroy empties it because the lambda holds a bare pointer to this menu.
    network.Client().Callbacks().onRoomListUpdate = [this](const std::vector<net::RoomListEntry>& changed) {
        OnRoomListUpdate(changed);
    };
}

// Does nothing when Start never got as far as Subscribe or when the manager is already gone.
void MultiplayerMenu::OnDestroy() {
    NetworkManager* network = subscribed_.Get();
    if (!network) return;
    for (auto [which, id] : subscriptions_) {
        switch (which) {
            case 0: network->OnRoomJoined.Remove(id); break;
            case 1: network->OnNetworkDisconnected.Remove(id); break;
            case 2: network->OnGoOnline.Remove(id); break;
            case 3: network->OnRoomFailed.Remove(id); break;
            // Stands for number 4, the last one given out in Subscribe. Another event needs a case
            // of its own, or its id would be removed from the wrong event.
            default: network->OnMovedToAnotherServer.Remove(id);
        }
    }
    network->Client().Callbacks().onRoomListUpdate = nullptr;
}

void MultiplayerMenu::Update() {
    NetworkManager* network = Network();
    if (!network) return;
    // Done once; from then on RefreshPing keeps the entries up to date.
    if (waitingRegions_ && network->RegionsReady()) {
        waitingRegions_ = false;
        RefreshRegions();
    }
    // Unscaled time, so the ping goes on refreshing while the game clock is stopped.
    if (_pingRefreshRate.Tick(GetWorld().Time().UnscaledDeltaTime(), true)) RefreshPing();
    if (Text* s = _status.Get()) {
        const net::RoomClient& client = network->Client();
        const std::string unreachable = network->Balancing() ? network->Balancing()->UnreachableAddress() : "";
        // The first match wins, so the order is the priority: being in a room goes before being
        // ready, and an unreachable address goes before "Connecting...", which would otherwise
        // hide why it takes so long.
        s->SetText(client.InRoom()                 ? "Joining the room..."
                   : client.IsConnectedAndReady() ? "<color=#5ef08aff>Online</color>"
                   : !unreachable.empty()          ? "<color=#ff7a6bff>Cannot reach " + unreachable + ", retrying</color>"
                   : client.IsConnected()         ? "Connecting..."
                                                  : "<color=#ff7a6bff>Offline</color>");
    }
}

void MultiplayerMenu::ShowOptions(optionsMenu options) {
    _currentMenu = options;
    // Must follow the order of the optionsMenu values, since the value itself is compared with the
    // index. A panel that was never wired is skipped.
    const Ref<GameObject>* panels[] = {&_onlineOptions, &_offlineOptions, &_createRoomOptions, &_findRoomOptions,
                                      &_joinRoomOptions};
    for (int i = 0; i < 5; ++i)
        if (GameObject* p = panels[i]->Get()) p->SetActive(i == static_cast<int>(options));
}

// Only asks for the connection. The Offline panel stays until OnGoOnline fires.
void MultiplayerMenu::GoOnline() {
    if (NetworkManager* network = Network()) network->GoOnline();
}

// The panel changes at once, without waiting for the connection to close. The rows go because the
// rooms can no longer be joined from here.
void MultiplayerMenu::GoOffline() {
    ShowOptions(optionsMenu::Offline);
    if (NetworkManager* network = Network()) {
        network->GoOffline();
        ClearRoomList();
    }
}

void MultiplayerMenu::RefreshRegions() {
    NetworkManager* network = Network();
    Dropdown* dropdown = _regionsDropdown.Get();
    if (!dropdown || !network) return;
    std::vector<net::RegionInfo> enabled;
    // The balancing client's regions come first; the manager's own list is used only when that
    // client is missing or has none.
    if (const net::RoomClient* balancing = network->BalancingClient()) enabled = balancing->Regions();
    if (enabled.empty()) enabled = network->GetRegions();
    ShowRegionChoices(BuildRegionChoices(std::move(enabled), network->Client().CurrentRegion(), RoundTripMs()));
}

// 0 means there is no measurement, which BuildRegionChoices takes as a cue to keep the region's
// first ping. Fractions of a millisecond are cut off.
int MultiplayerMenu::RoundTripMs() {
    NetworkManager* network = Network();
    return network && network->Client().IsConnectedAndReady()
               ? static_cast<int>(network->Client().RoundTripTimeMs())
               : 0;
}

// _regions is stored together with the options and in the same order, because OnRegionSelected
// gets only an index and looks the code up here. Filling one without the other would select the
// wrong region.
void MultiplayerMenu::ShowRegionChoices(const RegionChoices& choices) {
    Dropdown* dropdown = _regionsDropdown.Get();
    if (!dropdown) return;
    _regions = choices.regions;
    // The entries are rebuilt only when a text differs, as when a ping changed, so an unchanged
    // refresh leaves the drop-down alone.
    if (dropdown->Options() != choices.options) {
        dropdown->ClearOptions();
        dropdown->AddOptions(choices.options);
    }
    // Set without a notification: a plain change would call OnRegionSelected, and a mere refresh
    // would then ask the network to select a region.
    dropdown->SetValueWithoutNotify(choices.selected);
}

void MultiplayerMenu::OnRegionSelected(std::int32_t region) {
    NetworkManager* network = Network();
    // Before the regions arrive _regions is empty, so any index is refused here.
    if (!network || region < 0 || region >= static_cast<int>(_regions.size())) return;
    network->SelectRegion(_regions[region].code);
}

// Used when the connection starts or comes back. The listed rooms may belong to the previous
// region, so the list is emptied and filled again by later updates.
void MultiplayerMenu::RefreshRegionData() {
    NetworkManager* network = Network();
    if (!network) return;
    if (Text* t = _selectedRegion.Get()) t->SetText(network->Client().CurrentRegion());
    RefreshPing();
    ClearRoomList();
}

// The header shows nothing while the connection is not ready, rather than 0 ms. The list entry is
// rebuilt from _regions, so it needs one RefreshRegions before it.
void MultiplayerMenu::RefreshPing() {
    NetworkManager* network = Network();
    const int roundTrip = RoundTripMs();
    if (Text* t = _ping.Get(); t && network)
        t->SetText(network->Client().IsConnectedAndReady() ? std::to_string(roundTrip) + " ms" : std::string());
    // The current region's entry follows the header's ping (not while the list is open under a
    // finger).
    if (Dropdown* d = _regionsDropdown.Get(); d && network && roundTrip > 0 && !_regions.empty() && !d->IsExpanded())
        ShowRegionChoices(BuildRegionChoices(_regions, network->Client().CurrentRegion(), roundTrip));
}

// Only opens the panel; the room is made by ConfirmCreateRoom. Being in the lobby in the meantime
// lets listing updates take used names out of names_ before one is picked.
void MultiplayerMenu::CreateRoom() {
    if (NetworkManager* network = Network()) network->Client().JoinLobby();
    _readyToCreateRoom = false;
    ShowOptions(optionsMenu::CreateRoom);
}

void MultiplayerMenu::FindRoom() {
    if (NetworkManager* network = Network()) network->Client().JoinLobby();
    ShowOptions(optionsMenu::FindRoom);
}

void MultiplayerMenu::JoinRoom() {
    if (NetworkManager* network = Network()) network->Client().JoinLobby();
    ShowOptions(optionsMenu::JoinRoom);
}

void MultiplayerMenu::ConfirmCreateRoom() {
    _readyToCreateRoom = true;
    GetWorld().Logger().Info("Ready to create room");
    // The name is drawn from those the listing has not shown as taken. Whether it worked is not
    // known here; the answer comes through the events from Subscribe.
    if (NetworkManager* network = Network()) network->CreateRoom(names_.Pick(random_));
}

void MultiplayerMenu::CofirmJoinRoom() {
    CofirmJoinRoomNamed(_roomField ? _roomField->GetText() : std::string());
}

// The one way in for the Join button, the Enter key and the rows of the list, so the name is
// treated alike in all of them: "abc12" is asked for as "ABC12".
void MultiplayerMenu::CofirmJoinRoomNamed(const std::string& typed) {
    const std::string name = RoomNameFromTyped(typed);
    GetWorld().Logger().Info("Trying to join room: '" + name + "'");
    if (NetworkManager* network = Network()) network->JoinRoom(name);
}

void MultiplayerMenu::JoinRandomRoom() {
    if (NetworkManager* network = Network()) network->JoinRandomRoom();
}

void MultiplayerMenu::PasteFromClipboard() {
    if (InputField* field = _roomField.Get()) field->SetText(Clipboard::Of(GetWorld()).GetText());
}

void MultiplayerMenu::Quit() { GetWorld().Quit(); }

void MultiplayerMenu::Back() {
    // The main menu that holds this menu shows its title again.
    if (MainMenu* main = GetComponentInParent<MainMenu>()) main->OpenMenu(MainMenu::menuType::Title);
}

// The update holds only changes, so a room that is not mentioned keeps its row and its name stays
// as it was in the pool.
void MultiplayerMenu::OnRoomListUpdate(const std::vector<net::RoomListEntry>& changed) {
    names_.Apply(changed, random_);
    for (const net::RoomListEntry& room : changed) UpdateRow(room);
}

// Rows in use are found by room name, free ones wait inactive in _availableRoomsPool. Say A is
// listed: a row is built. A is removed: its row is hidden and goes to the pool. B is listed: it
// gets that same row with new texts. So no more rows are built than were needed at one time,
// unless one is destroyed elsewhere.
void MultiplayerMenu::UpdateRow(const net::RoomListEntry& room) {
    auto used = _useRoomPool.find(room.name);
    if (room.removed) {
        if (used != _useRoomPool.end()) {
            if (MultiplayerRoomUI* row = used->second.Get()) {
                row->GetGameObject().SetActive(false);
                // The row is handed over before the erase below, which makes the iterator
                // unusable.
                _availableRoomsPool.push_back(used->second);
            }
            _useRoomPool.erase(used);
        }
        return;
    }
    MultiplayerRoomUI* row = used != _useRoomPool.end() ? used->second.Get() : nullptr;
    bool fresh = false;
    // A pooled reference may point to a row that is gone; such entries are dropped until a live
    // one turns up or the pool is empty.
    while (!row && !_availableRoomsPool.empty()) {
        row = _availableRoomsPool.front().Get();
        _availableRoomsPool.pop_front();
    }
    if (!row) {
        ScrollRect* list = _roomList.Get();
        GameObject* content = list && list->_content ? &list->_content->GetGameObject() : nullptr;
        // Without a list to put it in, the room is skipped.
        if (!content) return;
        World& world = GetWorld();
        GameObject& line = CreatePanel(world, *content, "Room", At(Vector2{0.f}, 0.f, 0.f, 830.f, 64.f),
                                       Color{0.16f, 0.2f, 0.33f, 1.f})
                               ->GetGameObject();
        row = line.AddComponent<MultiplayerRoomUI>();
        const float cols[] = {10.f, 280.f, 400.f, 540.f, 640.f};
        // Has to run in the same order as cols here and as the heads in Build.
        Ref<Text>* texts[] = {&row->_name, &row->_tasks, &row->_impostors, &row->_crewmates, &row->_currentPlayers};
        for (int i = 0; i < 5; ++i) {
            Text* t = MakeText(line, "Column", "", At(Vector2{0.f, 0.5f}, cols[i], 0.f, i == 0 ? 260.f : 90.f, 50.f),
                               24.f, i == 0);
            t->_alignment = int(TextAnchor::MiddleLeft);
            *texts[i] = Ref<Text>(t);
        }
        // Stands 40 to the right of the current count, so the two numbers share the "Players"
        // head.
        Text* max = MakeText(line, "Max", "", At(Vector2{0.f, 0.5f}, 680.f, 0.f, 50.f, 50.f), 24.f);
        max->_alignment = int(TextAnchor::MiddleLeft);
        row->_maxPlayers = Ref<Text>(max);
        // The button sits inside the row it points to, and Join reads the row's present _info, so
        // a reused row joins the room it shows now and not its first one.
        MakeButton(line, "Join", "Join", At(Vector2{1.f, 0.5f}, -8.f, 0.f, 100.f, 50.f), [row] { row->Join(); });
        fresh = true;
    }
    if (used == _useRoomPool.end()) {
        // A reused row still has its old place among the others, so it is moved to the end like a
        // new one. A room that is only updated keeps its place and does not jump under the
        // player's finger.
        if (!fresh) row->GetTransform().SetAsLastSibling();
        _useRoomPool[room.name] = Ref<MultiplayerRoomUI>(row);
    }
    // Needed for rows from the pool, which were switched off when they were put there.
    row->GetGameObject().SetActive(true);
    row->Setup(*this, room);
}

// Hides the rows and keeps them for UpdateRow. The map is emptied after the loop, since erasing
// entries inside it would break the iteration.
void MultiplayerMenu::ClearRoomList() {
    for (auto& [name, ref] : _useRoomPool)
        if (MultiplayerRoomUI* row = ref.Get()) {
            row->GetGameObject().SetActive(false);
            _availableRoomsPool.push_back(ref);
        }
    _useRoomPool.clear();
}

void MultiplayerMenu::OnRoomJoined() {
    World& world = GetWorld();
    NetworkManager* network = Network();
    if (!network) return;
    // The next scene's match controller resumes the queue.
    network->Client().SetIncomingPaused(true);
    world.Logger().Info("Room entered, switching to play scene...");
    // Automatic play walks into the lobby on its own.
    if (network->AutoMode()) return;
    const MainSettings* s = MainSettings::Instance(world);
    if (!s) return;
    // With no lobby scene in the settings the match scene is loaded directly.
    network->LoadLevel(s->LobbyScene().empty() ? s->PlayScene() : s->LobbyScene());
}

// The rows go whatever the cause. After an unexpected loss the player is told why and the
// connection is started over by going offline and online again; the Online panel returns when
// OnGoOnline fires.
void MultiplayerMenu::OnDisconnected(net::DisconnectCause cause) {
    ClearRoomList();
    // A disconnect asked for on this side, as by going offline, is no error: it needs no message
    // and must not lead to a new connection.
    if (cause == net::DisconnectCause::DisconnectByClient) return;
    ShowMessage(net::DisconnectCauseName(cause));
    if (NetworkManager* network = Network()) {
        network->GoOffline();
        network->GoOnline();
    }
    ShowOptions(optionsMenu::Offline);
}

void MultiplayerMenu::OnRoomFailed(const std::string& message) { ShowMessage(message); }

// A scene without a message box must not lose the text, so it goes to the log instead.
void MultiplayerMenu::ShowMessage(const std::string& message) {
    if (MessagesManager* box = MessagesManager::Instance(GetWorld()))
        box->ShowMessage(message);
    else
        GetWorld().Logger().Warning("No message box for: " + message);
}

}  // namespace game::ui
