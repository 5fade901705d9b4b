// The coordinator: the level's spots in id order, the zone and hiding events of the local player,
// and the host's arbitration of who hides where.
#include "game/hiding/DetectHidingSpotEvents.h"

#include <algorithm>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "game/hiding/HidingPlace.h"
#include "game/network/MatchLink.h"
#include "game/network/RoomSession.h"
#include "game/network/RoomSettings.h"
#include "game/network/NetworkView.h"
#include "game/network/WireTypes.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

void DetectHidingSpotEvents::Register(engine::World& world) {
    world.Types()
        .Register<DetectHidingSpotEvents>("DetectHidingSpotEvents")
        .Field("OnPlayerEnteredHidingSpotZone", &DetectHidingSpotEvents::OnPlayerEnteredHidingSpotZone)
        .Field("OnPlayerExitedHidingSpotZone", &DetectHidingSpotEvents::OnPlayerExitedHidingSpotZone)
        .Field("OnPlayerActivatedHidingSpot", &DetectHidingSpotEvents::OnPlayerActivatedHidingSpot)
        .Field("OnPlayerDeactivatedHidingSpot", &DetectHidingSpotEvents::OnPlayerDeactivatedHidingSpot)
        .Field("_hideMessage", &DetectHidingSpotEvents::_hideMessage);
    RemoteCallTable& calls = RemoteCallTable::Of(world);
    // The four calls are added together, so finding the first one declared means the other three
    // are there too, and a repeated registration in the same world leaves the call table alone.
    if (calls.Declares("RequestHideSpotServer")) return;
    calls.Add("RequestHideSpotServer", &DetectHidingSpotEvents::RequestHideSpotServer);
    calls.Add("ConfirmHideOnSpotClientAll", &DetectHidingSpotEvents::ConfirmHideOnSpotClientAll);
    calls.Add("RequestExitSpotServer", &DetectHidingSpotEvents::RequestExitSpotServer);
    calls.Add("BroadcastExitSpotAll", &DetectHidingSpotEvents::BroadcastExitSpotAll);
}

// Finds the coordinator that Awake entered in the world's registry. Awake relies on this giving
// null while none is entered.
DetectHidingSpotEvents* DetectHidingSpotEvents::Instance(engine::World& world) {
    return world.Registry().Get<DetectHidingSpotEvents>();
}

namespace {
// Goes by the match controller's game mode, not by whether a room is joined; a world without a
// match controller counts as offline. The request methods test the room instead.
bool Online(engine::World& world) {
    IMatchController* match = world.Registry().Get<IMatchController>();
    return match && match->GetGameMode() == gameMode::Multiplayer;
}

// Null without a session, so States and SaveStates both check the result before they use it.
RoomSettings* Room(engine::World& world) {
    RoomSession* manager = RoomSession::Of(world);
    return manager ? manager->GetRoomSettings() : nullptr;
}
}  // namespace

// ---- lifecycle ----

void DetectHidingSpotEvents::Awake() {
    engine::World& world = GetWorld();
    // The first coordinator to wake keeps the place; a later one must not overwrite the registry
    // entries that others already look up.
    if (Instance(world)) {
        world.Logger().Warning("A second hiding-spot coordinator in '" + GetGameObject().Name() +
                               "' destroys itself");
        // Set before the destroy call, so that OnDestroy, whenever it runs, knows this copy
        // registered nothing.
        duplicate_ = true;
        world.Destroy(this);
        return;
    }
    // Entered under two types: the concrete one for Instance, and the interface for code that
    // knows only IHideCoordinator.
    world.Registry().Set<DetectHidingSpotEvents>(this);
    world.Registry().Set<IHideCoordinator>(this);
}

void DetectHidingSpotEvents::OnDestroy() {
    // A duplicate stops here, since the entries and the subscription belong to the coordinator
    // that stayed.
    if (duplicate_) return;
    engine::World& world = GetWorld();
    world.Registry().Clear<DetectHidingSpotEvents>(this);
    world.Registry().Clear<IHideCoordinator>(this);
    // The leave handler captures this object, so it must be removed before the object goes. The
    // check covers a coordinator that never subscribed, such as one in an offline match, where the
    // id is still 0.
    if (auto* manager = leaveSource_.Get(); manager && leaveSubscription_)
        manager->OnPlayerLeaves.Remove(leaveSubscription_);
    leaveSubscription_ = 0;
}

void DetectHidingSpotEvents::Start() {
    // Comes first because the table saved at the end of Start takes its length from the collected
    // spots.
    CollectSpots();
    engine::World& world = GetWorld();
    // The leave handler and the reset below serve only the shared table, which offline play does
    // not consult.
    if (!Online(world)) return;
    RoomSession* manager = RoomSession::Of(world);
    if (!manager) return;
    // Keeps hold of the very session subscribed to, so that OnDestroy removes the handler from
    // that one and does not look up the current session again.
    leaveSource_ = manager;
    leaveSubscription_ = manager->OnPlayerLeaves.Add([this](const RoomMember& p) { OnPlayerLeft(p); });
    // A new match starts with every spot free.
    if (manager->IsHost()) SaveStates(std::vector<std::uint8_t>(_hidingSpots.size(), 0));
}

void DetectHidingSpotEvents::CollectSpots() {
    std::vector<HidingPlace*> spots = GetWorld().FindObjectsOfType<HidingPlace>(true);
    // The shared table is addressed by position, so machines must agree on the order; sorting by
    // id gives that whatever order the search returns. Ids 40, 7 and 19 get the indexes 2, 0 and
    // 1. The stable sort keeps spots with equal ids in the order found, and the first of them is
    // the one kept below.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const HidingPlace* a, const HidingPlace* b) { return a->Id() < b->Id(); });
    if (spots.size() > 255) {
        GetWorld().Logger().Errorf("The level has {} hiding spots; only the first 255 can be held", spots.size());
        spots.resize(255);
    }
    _hidingSpots.clear();
    _hidingSpotIndexes.clear();
    for (HidingPlace* spot : spots) {
        if (_hidingSpotIndexes.count(spot->Id())) {
            GetWorld().Logger().Errorf("Hiding spots share the id {}; '{}' is left out", spot->Id(),
                                       spot->GetGameObject().Name());
            // A skipped spot takes no index, so the numbering has no gaps: ids 7, 7 and 19 give 7
            // the index 0 and 19 the index 1. Its events are not relayed either.
            continue;
        }
        // The size before the append is the index the spot is about to get, so the map and the
        // list have to grow together.
        _hidingSpotIndexes[spot->Id()] = static_cast<int>(_hidingSpots.size());
        _hidingSpots.emplace_back(spot);
        // The flag changes before the scene event fires, so a listener that asks InTrigger already
        // reads the new state. All kept spots feed the same scene events, which do not say which
        // spot it was.
        spot->OnEnteredTrigger.Add([this] {
            _inTrigger = true;
            OnPlayerEnteredHidingSpotZone.Invoke();
        });
        spot->OnExitedTrigger.Add([this] {
            _inTrigger = false;
            OnPlayerExitedHidingSpotZone.Invoke();
        });
        spot->OnActivatedHidingSpot.Add([this] { OnPlayerActivatedHidingSpot.Invoke(); });
        spot->OnDeactivatedHidingSpot.Add([this] { OnPlayerDeactivatedHidingSpot.Invoke(); });
    }
}

// ---- lookups ----

int DetectHidingSpotEvents::IndexOf(std::uint32_t spotId) const {
    auto it = _hidingSpotIndexes.find(spotId);
    return it == _hidingSpotIndexes.end() ? -1 : it->second;
}

HidingPlace* DetectHidingSpotEvents::SpotById(std::uint32_t spotId) const {
    const int index = IndexOf(spotId);
    // The stored reference is resolved at each call, and callers check for null as they do for an
    // unknown id.
    return index < 0 ? nullptr : _hidingSpots[static_cast<std::size_t>(index)].Get();
}

// Builds a copy, so a change to it reaches the room only through SaveStates.
std::vector<std::uint8_t> DetectHidingSpotEvents::States() const {
    RoomSettings* room = Room(GetWorld());
    std::vector<std::uint8_t> states = room ? room->HidingSpotStates().Get() : std::vector<std::uint8_t>{};
    // Makes the table fit the level, so that an index from IndexOf, once checked against -1, is
    // always in range. With three spots, a stored {0, 4} becomes {0, 4, 0}, and five stored bytes
    // are cut to three. Without a room the result is all zeros.
    states.resize(_hidingSpots.size(), 0);
    return states;
}

// Replaces the whole table, so callers start from States() and change single bytes in it. Without
// a room nothing is stored.
void DetectHidingSpotEvents::SaveStates(const std::vector<std::uint8_t>& states) {
    RoomSettings* room = Room(GetWorld());
    if (!room) return;
    room->HidingSpotStates().Set(states);
    room->SaveSettings();
}

std::uint8_t DetectHidingSpotEvents::OccupantOf(const HidingPlace& spot) const {
    const int index = IndexOf(spot.Id());
    // A spot that was left out of the list reads as free, like every spot offline.
    if (index < 0 || !Online(GetWorld())) return 0;
    return States()[static_cast<std::size_t>(index)];
}

bool DetectHidingSpotEvents::HidingSpotAvailable(const HidingPlace& spot) const {
    return OccupantOf(spot) == 0;
}

NetworkView* DetectHidingSpotEvents::View() const {
    return GetComponent<NetworkView>();
}

NetworkedPlayer* DetectHidingSpotEvents::PlayerById(std::uint8_t playerId) const {
    RoomSession* manager = RoomSession::Of(GetWorld());
    // Gives null without a session, for an unknown id, and for a player object of another class.
    return manager ? dynamic_cast<NetworkedPlayer*>(manager->GetPlayerById(playerId)) : nullptr;
}

// ---- this machine's requests ----

void DetectHidingSpotEvents::RequestHideInSpot(engine::Component& spotComponent, NetworkedPlayer& player) {
    auto* spot = dynamic_cast<HidingPlace*>(&spotComponent);
    if (!spot) return;
    const std::uint8_t id = player.Id();
    // One request per player at a time: until the host's confirmation removes the entry, further
    // requests from that player are ignored and not sent again.
    if (_spotRequests.count(id)) return;
    NetworkView* view = View();
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!view || !manager || !manager->InRoom()) {
        // Without a room there is nobody to share the spot with: it is free.
        player.ConfirmHide(true, *spot);
        return;
    }
    // Recorded before the call goes out, because the confirmation erases this entry; written
    // afterwards, it could outlive an answer that had already come.
    _spotRequests[id] = spot->Id();
    view->RPC("RequestHideSpotServer", net::RpcTarget::MasterClient, {MakeUIntValue(spot->Id()), net::Value(id)},
              true);
}

void DetectHidingSpotEvents::RequestExitSpot(engine::Component& spotComponent, NetworkedPlayer& player) {
    auto* spot = dynamic_cast<HidingPlace*>(&spotComponent);
    if (!spot) return;
    NetworkView* view = View();
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!view || !manager || !manager->InRoom()) {
        // Nobody else holds a copy of the spot: the player is out at once.
        player.ExitHidingSpot();
        return;
    }
    // Unlike a hide request, an exit is not recorded as pending. The player stays in the spot here
    // until BroadcastExitSpotAll comes back from the host.
    view->RPC("RequestExitSpotServer", net::RpcTarget::MasterClient,
              {MakeUIntValue(spot->Id()), net::Value(player.Id())}, true);
}

// ---- the host ----

std::optional<std::uint32_t> DetectHidingSpotEvents::SpotIdOf(const RpcInfo& info, const net::Value& value,
                                                            const char* method) const {
    // The id arrives as a raw wire value, so its type is checked here, and callers stop on an
    // empty result.
    std::optional<std::uint32_t> id = ReadUInt(value);
    if (!id)
        GetWorld().Logger().Warningf("Dropped {} from player {}: the spot id is not an unsigned 32-bit value",
                                     method, info.sender);
    return id;
}

NetworkedPlayer* DetectHidingSpotEvents::CheckedRequester(const RpcInfo& info, std::uint8_t playerId,
                                                          const char* method) const {
    engine::Log& log = GetWorld().Logger();
    NetworkedPlayer* player = PlayerById(playerId);
    if (!player) {
        log.Warningf("Refused {} for player {} from player {}: no such player", method, playerId, info.sender);
        return nullptr;
    }
    // Only the machine that moves the player may put it in or take it out (the host for bots).
    NetworkView* view = player->View();
    const std::int32_t owner = view ? view->OwnerNumber() : 0;
    // For example, a bot with id 5 whose view is owned by player 1 can be moved by a call from
    // player 1, while the same call from player 3 is refused.
    if (info.sender != owner) {
        log.Warningf("Refused {} for player {} from player {}, who does not own it", method, playerId,
                     info.sender);
        return nullptr;
    }
    return player;
}

void DetectHidingSpotEvents::RequestHideSpotServer(const RpcInfo& info, const net::Value& spotValue,
                                                   std::uint8_t playerId) {
    const std::optional<std::uint32_t> spotId = SpotIdOf(info, spotValue, "RequestHideSpotServer");
    if (!spotId) return;
    RoomSession* manager = RoomSession::Of(GetWorld());
    // Only the host decides; a call that reaches another machine ends here without a log entry.
    if (!manager || !manager->IsHost()) return;
    NetworkedPlayer* player = CheckedRequester(info, playerId, "RequestHideSpotServer");
    if (!player) return;
    engine::Log& log = GetWorld().Logger();
    const int index = IndexOf(*spotId);
    if (index < 0) {
        log.Warningf("Refused RequestHideSpotServer for player {}: the level has no hiding spot {}", playerId,
                     *spotId);
        return;
    }
    if (player->Type() != playerType::Crewmate) {
        log.Warningf("Refused RequestHideSpotServer for player {}: only crewmates hide", playerId);
        return;
    }
    // A dead player gets no answer at all.
    if (player->Dead() || (player->Stats() && player->Stats()->GetDead())) return;
    const bool online = Online(GetWorld());
    std::vector<std::uint8_t> states = States();
    // Outside online play the table is not consulted, and the spot counts as free. Online, with
    // states {0, 0, 4}, index 1 can be granted while index 2 is refused because player 4 holds it.
    const bool available = !online || states[static_cast<std::size_t>(index)] == 0;
    if (available && online) {
        // The host's own table changes at once: the next request for this spot finds it taken.
        states[static_cast<std::size_t>(index)] = playerId;
        SaveStates(states);
    }
    // Written on a refusal too, where it sets the flag to false.
    if (NetworkedPlayerStats* stats = player->Stats()) {
        stats->SetHiden(available);
        stats->Update();
    }
    // Refusals are sent as well as grants: the asking machine needs the answer to clear its
    // pending entry.
    if (NetworkView* view = View())
        view->RPC("ConfirmHideOnSpotClientAll", net::RpcTarget::All,
                  {net::Value(available), net::Value(playerId), MakeUIntValue(*spotId), net::Value(info.serverTime)},
                  true);
}

void DetectHidingSpotEvents::RequestExitSpotServer(const RpcInfo& info, const net::Value& spotValue,
                                                   std::uint8_t playerId) {
    const std::optional<std::uint32_t> spotId = SpotIdOf(info, spotValue, "RequestExitSpotServer");
    if (!spotId) return;
    RoomSession* manager = RoomSession::Of(GetWorld());
    if (!manager || !manager->IsHost()) return;
    NetworkedPlayer* player = CheckedRequester(info, playerId, "RequestExitSpotServer");
    if (!player) return;
    // The flag is cleared whether or not the table shows this player in the spot.
    if (NetworkedPlayerStats* stats = player->Stats()) {
        stats->SetHiden(false);
        stats->Update();
    }
    const int index = IndexOf(*spotId);
    std::vector<std::uint8_t> states = States();
    // Only the player's own spot is freed: an exit naming another spot must not empty it.
    if (index >= 0 && states[static_cast<std::size_t>(index)] == playerId) {
        states[static_cast<std::size_t>(index)] = 0;
        SaveStates(states);
    } else {
        GetWorld().Logger().Warningf("Player {} left hiding spot {}, which it did not hold", playerId, *spotId);
    }
    // Sent even when the table was left unchanged, so the player comes out on every machine in
    // either case.
    if (NetworkView* view = View())
        view->RPC("BroadcastExitSpotAll", net::RpcTarget::All, {net::Value(playerId)}, true);
}

void DetectHidingSpotEvents::OnPlayerLeft(const RoomMember& left) {
    RoomSession* manager = RoomSession::Of(GetWorld());
    // Each online machine subscribes to departures, but only the host may rewrite the shared
    // table.
    if (!manager || !manager->IsHost()) return;
    GetWorld().Logger().Info("Player: " + std::to_string(left.number) + " leave. Refreshing hiding spots");
    // Frees whatever the departed player held: when player 3 leaves, {3, 0, 5} becomes {0, 0, 5}.
    std::vector<std::uint8_t> states = States();
    for (std::uint8_t& state : states)
        if (state == left.number) state = 0;
    SaveStates(states);
}

// ---- every machine ----

bool DetectHidingSpotEvents::FromHost(const RpcInfo& info, const char* method) const {
    RoomSession* manager = RoomSession::Of(GetWorld());
    // Compared with the session's host number at the moment of the call. Without a session no
    // sender can be confirmed, so the call is dropped.
    if (manager && info.sender == manager->HostNumber()) return true;
    GetWorld().Logger().Warningf("Dropped {} from player {}, who is not the host", method, info.sender);
    return false;
}

void DetectHidingSpotEvents::ConfirmHideOnSpotClientAll(const RpcInfo& info, bool available, std::uint8_t playerId,
                                                        const net::Value& spotValue, double) {
    const std::optional<std::uint32_t> spotId = SpotIdOf(info, spotValue, "ConfirmHideOnSpotClientAll");
    if (!spotId) return;
    if (!FromHost(info, "ConfirmHideOnSpotClientAll")) return;
    // Done before the player and spot are looked up, and for refusals too, so the player can ask
    // again whatever follows. On a machine that sent no request for this player it does nothing.
    _spotRequests.erase(playerId);
    NetworkedPlayer* player = PlayerById(playerId);
    HidingPlace* spot = SpotById(*spotId);
    if (!spot) return;
    if (available) {
        // The exit broadcast names only the player, so the spot has to be remembered here for its
        // door to swing on the way out.
        hiddenIn_[playerId] = *spotId;
        spot->SwingDoor();
    }
    // The door has already swung by now, even if this machine does not find the player.
    if (player) player->ConfirmHide(available, *spot);
}

void DetectHidingSpotEvents::BroadcastExitSpotAll(const RpcInfo& info, std::uint8_t playerId) {
    if (!FromHost(info, "BroadcastExitSpotAll")) return;
    // A machine that saw no confirmation for this player has no entry and swings no door, but the
    // player is still taken out below.
    if (auto it = hiddenIn_.find(playerId); it != hiddenIn_.end()) {
        if (HidingPlace* spot = SpotById(it->second)) spot->SwingDoor();
        hiddenIn_.erase(it);
    }
    if (NetworkedPlayer* player = PlayerById(playerId)) player->ExitHidingSpot();
}

}  // namespace game
