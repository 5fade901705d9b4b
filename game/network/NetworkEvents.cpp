// The raised-event protocol: dispatch of what arrives, and the host's match signals.
#include "engine/core/World.h"
#include "game/network/NetworkManager.h"

namespace game {

namespace {
// Events only the host may send; from anybody else they are dropped.
bool HostOnly(std::uint8_t code) {
    // The two requests, SpawnPlayerRequest and KillPlayerRequest, are left to the default because
    // players other than the host send them. A new event that carries a decision of the host has
    // to be listed here, or OnEvent will accept it from anybody.
    switch (static_cast<NetworkEvents>(code)) {
        case NetworkEvents::SpawnPlayerReponse:
        case NetworkEvents::KillPlayerResponse:
        case NetworkEvents::FailedKillResponse:
        case NetworkEvents::StartMatch:
        case NetworkEvents::ConfirmMatchStart:
        case NetworkEvents::Rematch:
        case NetworkEvents::BroadcastEndGame:
            return true;
        default:
            return false;
    }
}

// Returns null both for a payload that is no array and for one of another length, so callers may
// index up to size - 1 after one null check.
const net::ObjectArray* AsArray(const net::Value& v, size_t size) {
    const net::ObjectArray* a = v.TryGet<net::ObjectArray>();
    return a && a->size() == size ? a : nullptr;
}
}  // namespace

bool NetworkManager::RaiseEvent(NetworkEvents code, const net::Value& payload,
                                const net::RaiseEventOptions& options) {
    return client_->RaiseEvent(static_cast<std::uint8_t>(code), payload, options);
}

// Checks the sender first, then the payload's type and range, and then hands the event to the
// method that acts on it. A payload of the wrong shape is logged and changes no match state. Codes
// without a case here are left to the listeners of OnReceiveEvent.
void NetworkManager::OnEvent(const net::ReceivedEvent& event) {
    engine::Log& log = GetWorld().Logger();
    // Zero means that no host has been noted yet, so the first event to arrive fills it in.
    if (currentHost_ == 0) currentHost_ = client_->HostNumber();
    const bool fromHost = event.sender == client_->HostNumber();
    // A kill the old host decided stands, even when its announcement arrives after the change.
    const bool fromFormerHost = event.code == static_cast<std::uint8_t>(NetworkEvents::KillPlayerResponse) &&
                                formerHost_ != 0 && event.sender == formerHost_;
    if (HostOnly(event.code) && !fromHost && !fromFormerHost) {
        log.Warningf("Dropped event {} from player {}: only the host sends it", event.code, event.sender);
    } else {
        auto malformed = [&] {
            log.Warningf("Dropped event {} from player {}: malformed payload", event.code, event.sender);
        };
        switch (static_cast<NetworkEvents>(event.code)) {
            case NetworkEvents::SpawnPlayerRequest:
                // Other machines ignore the request; the host takes the player from the sender of
                // the event, not from its payload.
                if (client_->IsHost()) RequestSpawnOnServer(event.sender);
                break;
            case NetworkEvents::SpawnPlayerReponse: {
                const net::ObjectArray* a = AsArray(event.payload, 2);
                const std::uint8_t* role = a ? (*a)[0].TryGet<std::uint8_t>() : nullptr;
                const std::uint8_t* point = a ? (*a)[1].TryGet<std::uint8_t>() : nullptr;
                // The role is checked before the cast to playerType: 0 and 1 pass, 2 is malformed.
                // The spawn point is passed on without a range check here.
                if (!role || !point || *role > 1) {
                    malformed();
                    break;
                }
                ResponseSpawnOnClient(static_cast<playerType>(*role), *point);
                break;
            }
            case NetworkEvents::KillPlayerRequest:
            case NetworkEvents::KillPlayerResponse:
            case NetworkEvents::FailedKillResponse:
                // The three kill events share one handler, which unpacks the payloads itself. The
                // manager registers itself as the arbiter in Awake.
                if (IKillArbiter* arbiter = GetWorld().Provider<IKillArbiter>("the kill arbiter"))
                    arbiter->OnKillEvent(event);
                break;
            case NetworkEvents::StartMatch: {
                const double* time = event.payload.TryGet<double>();
                if (!time) {
                    malformed();
                    break;
                }
                if (IMatchController* match = Match()) match->StartCountdown(*time);
                break;
            }
            case NetworkEvents::ConfirmMatchStart: {
                const bool* confirm = event.payload.TryGet<bool>();
                if (!confirm) {
                    malformed();
                    break;
                }
                if (IMatchController* match = Match()) match->ConfirmMatchStart(*confirm);
                break;
            }
            case NetworkEvents::Rematch: {
                const double* time = event.payload.TryGet<double>();
                if (!time) {
                    malformed();
                    break;
                }
                HostRequestRematch(*time);
                break;
            }
            case NetworkEvents::BroadcastEndGame: {
                const std::uint8_t* winners = event.payload.TryGet<std::uint8_t>();
                // As with the role above, 0 or 1 names the winning side and anything higher is
                // dropped before the cast.
                if (!winners || *winners > 1) {
                    malformed();
                    break;
                }
                BroadCastEndGame(static_cast<playerType>(*winners));
                break;
            }
            default:
                break;
        }
    }
    OnReceiveEvent.Invoke(event);
}

// Sends the host's server time, from which each receiver starts its countdown. The host is among
// the receivers and starts its own through OnEvent. The event is cached in the room, so a player
// who joins during the countdown gets it too.
void NetworkManager::StartMatch() {
    if (!client_->IsHost()) return;
    net::RaiseEventOptions options;
    options.receivers = net::ReceiverGroup::All;
    options.caching = net::EventCaching::AddToRoomCache;
    RaiseEvent(NetworkEvents::StartMatch, net::Value(client_->ServerTime()), options);
}

void NetworkManager::ConfirmStartMatch(bool confirm) {
    if (!client_->IsHost()) return;
    net::RaiseEventOptions removal;
    removal.targets = std::vector<std::int32_t>{};
    removal.caching = net::EventCaching::RemoveFromRoomCache;
    // The cached StartMatch is removed before the answer goes out; otherwise a later joiner would
    // be sent a countdown that has already been confirmed or called off.
    RaiseEvent(NetworkEvents::StartMatch, net::Value(), removal);
    net::RaiseEventOptions options;
    options.receivers = net::ReceiverGroup::All;
    RaiseEvent(NetworkEvents::ConfirmMatchStart, net::Value(confirm), options);
    // Sends the queued events now instead of at the next send interval.
    client_->Flush();
}

void NetworkManager::HostRematch() {
    if (!client_->IsHost()) return;
    net::RaiseEventOptions options;
    // The host is left out of the receivers because it learns of the rematch through
    // OnHostFireRematch below; with All it would handle it twice.
    options.receivers = net::ReceiverGroup::Others;
    RaiseEvent(NetworkEvents::Rematch, net::Value(client_->ServerTime()), options);
    OnHostFireRematch.Invoke(client_->ServerTime());
}

}  // namespace game
