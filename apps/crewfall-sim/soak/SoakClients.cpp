/*
 * Loads a room service with many clients that send each other numbered, time-stamped events, and
 * counts what arrives, how late and in what order. The constructor spreads clients over rooms and
 * rooms over workers; Start gives each worker a thread, where Loop connects its clients, serves
 * them and sends while sending is on. A worker's clients and counts are touched by its own thread
 * during the run, and the threads share just a few atomic flags and totals. Finish ends the run in
 * two stages, after which Counts gives the settled sums.
 */
#include "apps/crewfall-sim/soak/SoakClients.h"

#include <chrono>
#include <map>

#include "net/client/RoomClient.h"
#include "net/transport/EnetTransport.h"

namespace crewfall::sim {

namespace {

constexpr std::uint8_t kMoveEvent = 40;
constexpr std::uint8_t kReliableEvent = 41;
// Seconds between a client's sends: about ten move events and two reliable ones a second.
constexpr double kMoveEvery = 0.1;
constexpr double kReliableEvery = 0.5;

// Sender and receiver run in one process and read the same steady clock, so the difference of two
// readings is a real delay that setting the system time cannot disturb.
double WallNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void LatencyHistogram::Add(double ms) {
    // Buckets are 0.1 ms wide: 12.34 ms goes into bucket 123. Negative times go into the first,
    // and times beyond the range into the last.
    const auto bucket = static_cast<std::size_t>(std::max(0.0, ms) * 10.0);
    ++counts[std::min(bucket, kBuckets - 1)];
    ++total;
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (std::size_t i = 0; i < kBuckets; ++i) counts[i] += other.counts[i];
    total += other.total;
}

// Walks the buckets until more than p * total samples have been seen and returns that bucket's
// lower edge in ms. With 10 samples and p = 0.5 the rank is 5, so the sixth smallest decides.
double LatencyHistogram::Percentile(double p) const {
    if (total == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(p * static_cast<double>(total));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
        seen += counts[i];
        if (seen > rank) return static_cast<double>(i) / 10.0;
    }
    return static_cast<double>(kBuckets - 1) / 10.0;
}

struct SoakClients::Client {
    std::unique_ptr<net::RoomClient> room;
    int roomIndex = 0;
    int roomSize = 0;
    bool creator = false;
    bool joined = false;
    bool ready = false;
    bool dropped = false;
    // 0 means no retry is waiting.
    double retryAt = 0;
    double nextMove = 0;
    double nextReliable = 0;
    std::int32_t sentReliable = 0;
    // A sender not heard before starts at 0, which matches sentReliable's first number.
    std::map<std::int32_t, std::int32_t> nextFrom;  // sender -> the number expected next
    std::map<std::int32_t, std::int32_t> receivedFrom;
};

struct SoakClients::Worker {
    std::vector<std::unique_ptr<Client>> clients;
    SoakCounts counts;
};

// Rooms and threads must both be above 0, as both are used as divisors. Ten clients over four
// rooms make rooms of 3, 3, 2 and 2.
SoakClients::SoakClients(net::Address nameServer, std::string tag, int rooms, int clients, int threads)
    : nameServer_(std::move(nameServer)), tag_(std::move(tag)), rooms_(rooms), clients_(clients) {
    for (int t = 0; t < threads; ++t) workers_.push_back(std::make_unique<Worker>());
    std::vector<int> sizes(static_cast<std::size_t>(rooms), 0);
    for (int i = 0; i < clients; ++i) ++sizes[static_cast<std::size_t>(i % rooms)];
    std::vector<int> placed(static_cast<std::size_t>(rooms), 0);
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_unique<Client>();
        c->roomIndex = i % rooms;
        c->roomSize = sizes[static_cast<std::size_t>(c->roomIndex)];
        // The first client placed in a room creates it, and the others join.
        c->creator = placed[static_cast<std::size_t>(c->roomIndex)]++ == 0;
        // A room's clients on one thread: its creator is served before its joiners.
        workers_[static_cast<std::size_t>(c->roomIndex % threads)]->clients.push_back(std::move(c));
    }
}

// Covers a run that ends without Finish; after Finish there are no threads left to join.
SoakClients::~SoakClients() {
    stop_.store(true);
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

// To be called once: a second call would put two threads on the same worker, whose clients and
// counts have no lock.
void SoakClients::Start() {
    for (auto& w : workers_) threads_.emplace_back([this, worker = w.get()] { Loop(*worker); });
}

void SoakClients::Loop(Worker& worker) {
    SoakCounts& counts = worker.counts;
    const std::string appVersion = "soak";
    // The callbacks below hold references to the client and the counts. Both belong to the worker,
    // which outlives its thread.
    for (auto& cp : worker.clients) {
        Client& c = *cp;
        c.room = std::make_unique<net::RoomClient>(net::OpenEnet());
        const std::string name = tag_ + "-" + std::to_string(c.roomIndex);
        auto& cb = c.room->Callbacks();
        cb.onConnectedToMaster = [&c, name] {
            if (c.creator) {
                net::RoomOptions options;
                options.maxPlayers = static_cast<std::uint8_t>(c.roomSize);
                c.room->CreateRoom(name, options);
            } else {
                c.room->JoinRoom(name);
            }
        };
        // A joiner can be faster than its room's creator: it asks again shortly.
        cb.onJoinRoomFailed = [&c, &counts](net::ErrorCode, const std::string&) {
            // Counts attempts and not clients, so a joiner that asks three times in vain adds
            // three.
            ++counts.joinFailures;
            c.retryAt = WallNow() + 0.5;
        };
        cb.onCreateRoomFailed = [&counts](net::ErrorCode, const std::string&) { ++counts.joinFailures; };
        cb.onJoinedRoom = [this, &c] {
            c.joined = true;
            ++joined_;
        };
        cb.onDisconnected = [&c, &counts, this](net::DisconnectCause cause) {
            // Leaving on purpose, or anything that happens once the run is stopping, is not a
            // drop.
            if (stop_.load() || cause == net::DisconnectCause::DisconnectByClient) return;
            c.dropped = true;
            ++counts.disconnects;
            ++counts.disconnectCauses[net::DisconnectCauseName(cause)];
        };
        cb.onEvent = [&c, &counts](const net::ReceivedEvent& e) {
            const net::ObjectArray* fields = e.payload.TryGet<net::ObjectArray>();
            if (!fields || fields->size() != 2) return;
            const double sent = (*fields)[1].GetOr(0.0);
            const double ms = (WallNow() - sent) * 1000.0;
            if (e.code == kMoveEvent) {
                ++counts.unreliableReceived;
                counts.unreliableLatency.Add(ms);
                return;
            }
            if (e.code != kReliableEvent) return;
            const std::int32_t number = (*fields)[0].GetOr(std::int32_t{-1});
            // Numbers 0, 1, 3 from one sender: the first two are in order, and 3 counts as out of
            // order and moves the expected number to 4, so the same gap is not counted again when
            // 4 arrives. A number below the expected one counts as a duplicate.
            std::int32_t& expected = c.nextFrom[e.sender];
            if (number == expected) {
                ++expected;
                ++c.receivedFrom[e.sender];
                ++counts.reliableReceived;
                counts.reliableLatency.Add(ms);
            } else if (number < expected) {
                ++counts.duplicates;
            } else {
                ++counts.outOfOrder;
                expected = number + 1;
            }
        };
        net::AppSettings settings;
        settings.nameServer = nameServer_;
        settings.fixedRegion = "local";
        settings.appVersion = appVersion;
        settings.nickname = "soak" + std::to_string(c.roomIndex);
        c.room->Connect(settings);
    }

    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (!stop_.load()) {
        const double now = WallNow();
        // Read once per pass, so all of the worker's clients follow the same decision in it.
        const bool sending = sending_.load() && !draining_.load();
        for (auto& cp : worker.clients) {
            Client& c = *cp;
            c.room->Service(now);
            // A retry that falls due while the client is not back on the master server keeps its
            // time and is tried again on a later pass.
            if (!c.joined && c.retryAt > 0 && now >= c.retryAt &&
                c.room->State() == net::ClientState::ConnectedToMaster) {
                c.retryAt = 0;
                c.room->JoinRoom(tag_ + "-" + std::to_string(c.roomIndex));
            }
            if (!c.joined || !c.room->InRoom()) continue;
            // Counted once per client, when it first sees its room full; ready_ does not go down
            // if somebody leaves later.
            if (!c.ready && static_cast<int>(c.room->CurrentRoom()->players.size()) == c.roomSize) {
                c.ready = true;
                ++ready_;
            }
            if (!sending) continue;
            const int receivers = static_cast<int>(c.room->CurrentRoom()->players.size()) - 1;
            if (now >= c.nextMove) {
                // Set from now and not from the previous due time, so a late pass does not lead to
                // several sends in a row.
                c.nextMove = now + kMoveEvery;
                net::RaiseEventOptions options;
                options.reliable = false;
                c.room->RaiseEvent(kMoveEvent, net::Value(net::ObjectArray{net::Value(std::int32_t{0}), net::Value(now)}),
                                   options);
                // Sent at once rather than at the next send tick: the time measured is the relay's.
                c.room->Flush();
                ++counts.unreliableSent;
            }
            if (now >= c.nextReliable) {
                c.nextReliable = now + kReliableEvery;
                c.room->RaiseEvent(kReliableEvent,
                                   net::Value(net::ObjectArray{net::Value(c.sentReliable++), net::Value(now)}));
                c.room->Flush();
                ++counts.reliableSent;
                // Each reliable event is owed to everyone else in the room at that moment: in a
                // room of 10 it adds 9.
                counts.reliableOwed += static_cast<std::uint64_t>(receivers);
            }
        }
        // Served every 5 ms, so a relayed event waits at most that long to be read.
        next += std::chrono::microseconds(5000);
        std::this_thread::sleep_until(next);
        // A shorter delay is made up by passes that do not sleep, since their wake-up time has
        // already gone by.
        if (clock::now() > next + std::chrono::milliseconds(200)) next = clock::now();  // fell behind: no burst
    }
    // What never came, between the clients present from the first event to the last (a dropped
    // client is counted among the disconnects): every other client's count against what arrived.
    auto present = [](const Client& c) { return !c.dropped && c.room->InRoom(); };
    // The room is part of the key because one worker serves several rooms. Its own clients are
    // enough for the sum, as the constructor puts all of a room's clients on one worker.
    std::map<std::pair<int, std::int32_t>, std::int32_t> sentBy;  // (room, player number) -> sent
    for (auto& cp : worker.clients)
        if (present(*cp)) sentBy[{cp->roomIndex, cp->room->LocalPlayerNumber()}] = cp->sentReliable;
    for (auto& cp : worker.clients) {
        Client& c = *cp;
        if (!present(c)) continue;
        ++counts.presentAtEnd;
        for (const auto& [key, sent] : sentBy) {
            if (key.first != c.roomIndex || key.second == c.room->LocalPlayerNumber()) continue;
            const std::int32_t got = c.receivedFrom[key.second];
            // 20 sent and 18 taken in order add 2. The test also keeps a negative difference from
            // wrapping around in the unsigned sum.
            if (sent > got) counts.missing += static_cast<std::uint64_t>(sent - got);
        }
    }
    // Comes after the count, which needs the clients still in their rooms.
    for (auto& cp : worker.clients) cp->room->Disconnect();
    // The loop above has ended, so these passes are what still drives the clients after
    // Disconnect.
    for (int i = 0; i < 10; ++i)
        for (auto& cp : worker.clients) cp->room->Service(WallNow());
}

// Draining stops new sends while the loops keep serving, so events still on their way can arrive;
// stopping at once would count them as missing. drainSeconds should therefore be longer than the
// delay expected on the connection.
void SoakClients::Finish(double drainSeconds) {
    draining_.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(drainSeconds));
    stop_.store(true);
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

// Takes no lock, so call it after Finish has joined the threads. The missing and presentAtEnd
// counts are not filled until a worker's loop ends.
SoakCounts SoakClients::Counts() const {
    SoakCounts total;
    for (const auto& w : workers_) {
        const SoakCounts& c = w->counts;
        total.reliableSent += c.reliableSent;
        total.reliableOwed += c.reliableOwed;
        total.reliableReceived += c.reliableReceived;
        total.duplicates += c.duplicates;
        total.outOfOrder += c.outOfOrder;
        total.missing += c.missing;
        total.presentAtEnd += c.presentAtEnd;
        total.unreliableSent += c.unreliableSent;
        total.unreliableReceived += c.unreliableReceived;
        total.disconnects += c.disconnects;
        for (const auto& [cause, n] : c.disconnectCauses) total.disconnectCauses[cause] += n;
        total.joinFailures += c.joinFailures;
        total.reliableLatency.Merge(c.reliableLatency);
        total.unreliableLatency.Merge(c.unreliableLatency);
    }
    return total;
}

}  // namespace crewfall::sim
