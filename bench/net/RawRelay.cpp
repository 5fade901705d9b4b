/*
 * Relays movement payloads between simulated players over plain UDP on loopback, using batched
 * system calls, and times the kernel's own cost of sending. A driver thread repeats each player's
 * registration until the relay acknowledges it, then sends one datagram per player and tick with
 * an entry for each other seat of the room. The relay's Step splits these into one datagram per
 * receiver. The driver gets the latency from the send time at the payload's end, so both ends must
 * read the same clock. MeasureKernelCost runs apart from the relay but sends through the same
 * SendAll.
 */
#include "RawRelay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "BenchClients.h"

namespace bench {

namespace {

constexpr uint8_t kRegister = 1;
constexpr uint8_t kMove = 2;
constexpr size_t kHeader = 9;    // kind, room (3), seat, player (4)
constexpr size_t kPayload = 56;  // a movement event's size; its last 8 bytes are the send time
// The receiver's player number and the payload, 60 bytes, which fits the drivers' 64-byte receive
// buffers.
constexpr size_t kRelayed = 4 + kPayload;
constexpr int kRoomSize = 10;
constexpr int kSocketBytes = 4 << 20;  // the kernel caps it at net.core.[rw]mem_max

// Port 0 in the bind lets the kernel pick a free port, which PortOf reads back. The caller owns
// the descriptor and closes it.
int OpenSocket() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) throw std::runtime_error("no UDP socket");
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBytes, sizeof kSocketBytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBytes, sizeof kSocketBytes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        throw std::runtime_error("cannot bind a UDP socket on loopback");
    }
    return fd;
}

uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Copies through memcpy because the offsets used, such as 5 in a header, are not aligned. The
// bytes stay in host order, so both ends must share one byte order.
void PutU32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}
uint32_t GetU32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// CPU time of the calling thread alone, so work done by other threads is not charged to the
// caller.
double ThreadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Sends `count` datagrams of `sizes[i]` bytes from `data` (kStride apart) to `to[i]`, retrying the
// part sendmmsg did not take; a datagram the kernel refuses is skipped.
template <size_t kStride>
void SendAll(int fd, uint8_t* data, const sockaddr_in* to, const size_t* sizes, int count) {
    mmsghdr msgs[64];
    iovec iov[64];
    for (int done = 0; done < count;) {
        // 100 datagrams go as 64 and 36. If the first call takes only 40, the next starts at
        // number 40 and offers the other 60.
        int n = std::min(64, count - done);
        for (int i = 0; i < n; ++i) {
            iov[i] = {data + (done + i) * kStride, sizes[done + i]};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to[done + i]);
            msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int sent = sendmmsg(fd, msgs, n, 0);
        // sendmmsg fails as a whole only when its first datagram does, so stepping over one drops
        // just that one and keeps the loop moving to its end.
        done += sent > 0 ? sent : 1;
    }
}

}  // namespace

// ---------------------------------------------------------------- relay

RawRelay::RawRelay() : fd_(OpenSocket()), port_(PortOf(fd_)) {
    out_.resize(kOutBatch * kRelayed);
    outTo_.resize(kOutBatch);
    outSize_.resize(kOutBatch);
}

RawRelay::~RawRelay() {
    close(fd_);
}

// Reads and forwards until the socket runs dry, for at most 512 batches, so that steady traffic
// cannot keep the caller from getting control back.
void RawRelay::Step(int waitMs) {
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    bool waited = false;
    for (int rounds = 0; rounds < 512; ++rounds) {
        // The kernel writes lengths and address sizes back into the headers, so they are rebuilt
        // before every receive.
        for (int i = 0; i < kBatch; ++i) {
            iov[i] = {in_[i].data(), in_[i].size()};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &inFrom_[i];
            msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int n = recvmmsg(fd_, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) {
            // Waits at most once, and only if the first read found nothing. Once something has
            // been handled, an empty socket ends the step.
            if (waited || waitMs <= 0 || rounds > 0) break;
            FlushOut();
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, waitMs);
            waited = true;
            continue;
        }
        for (int i = 0; i < n; ++i)
            Forward(in_[i].data(), msgs[i].msg_len, inFrom_[i]);
        FlushOut();
        // A batch that is not full means the socket was empty a moment ago, so another read would
        // most likely be a wasted call.
        if (n < kBatch) break;
    }
    FlushOut();
}

void RawRelay::Forward(const uint8_t* data, size_t size, const sockaddr_in& from) {
    if (size < kHeader) return;
    uint32_t room = data[1] | data[2] << 8 | data[3] << 16;
    uint8_t seat = data[4];
    // The room number comes from the datagram and can reach 16,777,215 in three bytes. The limit
    // bounds how far one datagram can grow rooms_.
    if (seat >= kRoomSize || room > 1'000'000) return;
    if (rooms_.size() <= room) rooms_.resize(room + 1);
    auto& seats = rooms_[room];
    if (data[0] == kRegister) {
        // Registering again overwrites the seat and is acknowledged again, so a driver that lost
        // the first answer can simply repeat itself.
        seats[seat] = {from, GetU32(data + 5), true};
        uint8_t ack[5] = {kRegister};
        std::memcpy(ack + 1, data + 5, 4);
        sendto(fd_, ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        return;
    }
    if (data[0] != kMove) return;
    // Entries are 57 bytes, a seat and a payload, starting at offset 9. A cut-off entry at the end
    // is ignored, and so is one for a seat nobody has registered.
    for (size_t at = kHeader; at + 1 + kPayload <= size; at += 1 + kPayload) {
        const Seat& to = seats[data[at] % kRoomSize];
        if (!to.taken) continue;
        // Makes room before the next slot is computed, since outCount_ is the index written to.
        if (outCount_ == kOutBatch) FlushOut();
        uint8_t* d = out_.data() + outCount_ * kRelayed;
        // The copy carries its receiver's number, not the sender's.
        PutU32(d, to.player);
        std::memcpy(d + 4, data + at + 1, kPayload);
        outTo_[outCount_] = to.address;
        outSize_[outCount_] = kRelayed;
        ++outCount_;
    }
}

void RawRelay::FlushOut() {
    if (outCount_ == 0) return;
    SendAll<kRelayed>(fd_, out_.data(), outTo_.data(), outSize_.data(), outCount_);
    // A separate load and store loses no counts as long as a single thread runs Step. Other
    // threads may read the total meanwhile.
    datagrams_.store(datagrams_.load(std::memory_order_relaxed) + outCount_, std::memory_order_relaxed);
    outCount_ = 0;
}

// ---------------------------------------------------------------- drivers

RawDriver::RawDriver(uint16_t relayPort, int firstPlayer, int players)
    : fd_(OpenSocket()), relay_(Loopback(relayPort)), first_(firstPlayer), players_(players) {
    nextTick_.assign(players, 0);
    acked_.assign(players, false);
}

RawDriver::~RawDriver() {
    // The thread must have ended before the descriptor is closed, because Loop uses it on every
    // pass.
    Stop();
    close(fd_);
}

void RawDriver::Start(double hz, const PhasePlan& plan) {
    // The rate and plan are set before the thread starts, since Loop reads them without a lock.
    hz_ = hz;
    plan_ = plan;
    samples_.reserve(1 << 20);
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
}

void RawDriver::Stop() {
    running_ = false;
    // The joinable test lets the destructor call Stop again after the owner has done so.
    if (thread_.joinable()) thread_.join();
}

void RawDriver::Loop() {
    double nextRegister = 0;
    bool started = false;
    while (running_.load(std::memory_order_relaxed)) {
        double now = WallSeconds();
        Receive(now);
        // Reads the clock again because receiving may have taken a while, and SendDue writes this
        // time into the payloads. An older one would make the latencies look longer.
        now = WallSeconds();
        if (registered_.load(std::memory_order_relaxed) < players_ && now >= nextRegister) {
            // Unanswered registrations go again: the relay may have lost them in a full buffer.
            nextRegister = now + 0.1;
            for (int i = 0; i < players_; ++i) {
                if (acked_[i]) continue;
                // Player 37 sits in room 3, seat 7. The relay needs no table from the driver, as
                // room and seat follow from the number.
                uint32_t id = first_ + i;
                uint8_t d[kHeader] = {kRegister, uint8_t(id / kRoomSize), uint8_t(id / kRoomSize >> 8),
                                      uint8_t(id / kRoomSize >> 16), uint8_t(id % kRoomSize)};
                PutU32(d + 5, id);
                sendto(fd_, d, sizeof d, 0, reinterpret_cast<const sockaddr*>(&relay_), sizeof relay_);
            }
        }
        if (sending_.load(std::memory_order_relaxed)) {
            // The first ticks are set on the first pass that sends, not in Start, because
            // FirstTick places them relative to the current time.
            if (!started) {
                for (int i = 0; i < players_; ++i) {
                    const int id = first_ + i;
                    nextTick_[i] = FirstTick(plan_, i, id / kRoomSize, id % kRoomSize, now, 1.0 / hz_);
                }
                started = true;
            }
            SendDue(now);
        }
        // Sleeps until traffic arrives or for a millisecond at most, as the ENet drivers do.
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, 1);
    }
}

void RawDriver::Receive(double now) {
    constexpr int kBatch = 64;
    static_assert(kBatch * 64 <= 1 << 16);
    uint8_t buffers[kBatch][64];
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    bool measuring = measuring_.load(std::memory_order_relaxed);
    for (;;) {
        for (int i = 0; i < kBatch; ++i) {
            iov[i] = {buffers[i], sizeof buffers[i]};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int n = recvmmsg(fd_, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) return;
        for (int i = 0; i < n; ++i) {
            const uint8_t* d = buffers[i];
            // The length tells the two kinds apart, 5 bytes against 60. A relayed datagram has no
            // kind byte, and its player number may begin with the same byte as an acknowledgement.
            if (msgs[i].msg_len == 5 && d[0] == kRegister) {
                uint32_t id = GetU32(d + 1);
                // Repeated registrations bring repeated acknowledgements. Testing acked_ counts
                // each player once, so registered_ stops at players_.
                if (id >= static_cast<uint32_t>(first_) && id - first_ < acked_.size() && !acked_[id - first_]) {
                    acked_[id - first_] = true;
                    registered_.fetch_add(1);
                }
            } else if (msgs[i].msg_len == kRelayed && measuring) {
                double sent;
                std::memcpy(&sent, d + kRelayed - 8, 8);
                samples_.push_back(static_cast<float>((now - sent) * 1000));
                delivered_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (n < kBatch) return;
    }
}

void RawDriver::SendDue(double now) {
    // The header and nine entries, 9 + 9 * 57 = 522 bytes.
    constexpr size_t kDatagram = kHeader + (kRoomSize - 1) * (1 + kPayload);
    constexpr int kBatch = 64;
    constexpr uint8_t kFill = 7;
    uint8_t data[kBatch][kDatagram];
    sockaddr_in to[kBatch];
    size_t sizes[kBatch];
    int count = 0;
    bool measuring = measuring_.load(std::memory_order_relaxed);
    for (int i = 0; i < players_; ++i) {
        // A player without an acknowledgement stays silent. Its tick time falls behind meanwhile,
        // and NextTick brings it back onto its grid at the first send.
        if (!acked_[i] || now < nextTick_[i]) continue;
        // At 10 Hz, a tick due at 2.0 but handled at 2.25 moves to 2.1, then two periods on to
        // 2.3, so the missed ticks are not made up.
        nextTick_[i] = NextTick(nextTick_[i], now, 1.0 / hz_);
        uint32_t id = first_ + i;
        uint8_t* d = data[count];
        d[0] = kMove;
        d[1] = uint8_t(id / kRoomSize);
        d[2] = uint8_t(id / kRoomSize >> 8);
        d[3] = uint8_t(id / kRoomSize >> 16);
        d[4] = uint8_t(id % kRoomSize);
        PutU32(d + 5, id);
        size_t at = kHeader;
        for (int seat = 0; seat < kRoomSize; ++seat) {
            if (seat == static_cast<int>(id % kRoomSize)) continue;
            d[at] = static_cast<uint8_t>(seat);
            std::memset(d + at + 1, kFill, kPayload - 8);
            std::memcpy(d + at + 1 + kPayload - 8, &now, 8);
            at += 1 + kPayload;
        }
        to[count] = relay_;
        sizes[count] = at;
        // Counts messages, not datagrams: nine for each player that ticks.
        if (measuring) sent_.fetch_add(kRoomSize - 1, std::memory_order_relaxed);
        if (++count == kBatch) {
            SendAll<kDatagram>(fd_, &data[0][0], to, sizes, count);
            count = 0;
        }
    }
    if (count) SendAll<kDatagram>(fd_, &data[0][0], to, sizes, count);
}

// ---------------------------------------------------------------- the kernel's price

KernelCost MeasureKernelCost(double seconds) {
    // Sends the same datagram to a local socket in two ways, one call each and then in batches,
    // for half of the given time each. A second thread empties the receiving socket meanwhile.
    int sink = OpenSocket();
    int source = OpenSocket();
    sockaddr_in to = Loopback(PortOf(sink));
    std::atomic<bool> draining{true};
    std::thread drain([&] {
        uint8_t buffers[64][64];
        mmsghdr msgs[64];
        iovec iov[64];
        while (draining.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 64; ++i) {
                iov[i] = {buffers[i], sizeof buffers[i]};
                msgs[i] = {};
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            if (recvmmsg(sink, msgs, 64, MSG_DONTWAIT, nullptr) <= 0) {
                pollfd p{sink, POLLIN, 0};
                // The wait is a millisecond at most, so the thread soon notices when draining is
                // cleared.
                poll(&p, 1, 1);
            }
        }
    });
    // The size of a relayed datagram, 4 + 56 bytes.
    uint8_t datagram[60] = {};
    KernelCost cost;
    {
        double cpu0 = ThreadCpu(), end = WallSeconds() + seconds / 2;
        uint64_t n = 0;
        // The clock is read once per 256 sends, which keeps its own cost out of the result for the
        // most part.
        while (WallSeconds() < end)
            for (int i = 0; i < 256; ++i, ++n)
                sendto(source, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // Half a CPU second over 250,000 sends gives 2 microseconds each.
        cost.sendtoUs = (ThreadCpu() - cpu0) / n * 1e6;
    }
    {
        uint8_t data[64][60] = {};
        sockaddr_in dest[64];
        size_t sizes[64];
        std::fill(std::begin(dest), std::end(dest), to);
        std::fill(std::begin(sizes), std::end(sizes), sizeof datagram);
        double cpu0 = ThreadCpu(), end = WallSeconds() + seconds / 2;
        uint64_t n = 0;
        // Four batches of 64 make 256 datagrams per clock reading, the same as in the first half,
        // so the two costs compare.
        while (WallSeconds() < end)
            for (int i = 0; i < 4; ++i, n += 64)
                SendAll<60>(source, &data[0][0], dest, sizes, 64);
        cost.sendmmsgUs = (ThreadCpu() - cpu0) / n * 1e6;
    }
    draining = false;
    // The drain thread reads from sink, so it is joined before the sockets are closed.
    drain.join();
    close(source);
    close(sink);
    return cost;
}

}  // namespace bench
