// A room's movement tick as its game server gathers it. The room's machines send their movement
// on the same ticks of the room's clock, so a tick's messages arrive within a millisecond or two:
// the copies of each unreliable message wait until the tick has been gathered, and what waited
// for one receiver leaves in one datagram instead of one datagram per sender. A tick opens with
// the first unreliable message after the last one closed and closes when every player of the room
// has sent in it, or `hold` seconds after it opened, whichever comes first. A tick that follows
// two with a single sender each is not held (there was nothing to pack it with: a room where one
// player moves, or whose machines do not share ticks), only counted, so holding starts again when
// a tick gathers more; one lone straggler after a gathered tick does not stop it. Reliable
// messages never wait.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

class TickGather {
public:
    struct Verdict {
        double releaseAt = 0;   // when the message's copies may leave (0: with the step's flush)
        bool complete = false;  // this message completed the tick: release what waits for it
    };
    // An unreliable message at `now` from the player at `slot` of a room of `players`.
    Verdict Add(size_t slot, size_t players, double now, double hold) {
        if (hold <= 0) return {};
        if (openedAt_ < 0 || now >= openedAt_ + hold) {
            if (openedAt_ >= 0) Closed();
            openedAt_ = now;
            senders_ = 0;
            holding_ = !(lastSenders_ == 1 && lastButOne_ == 1);
        }
        if (slot < 64) senders_ |= uint64_t{1} << slot;
        Verdict v{holding_ ? openedAt_ + hold : 0, false};
        if (players > 0 && players <= 64 && Senders() >= players) {
            v.complete = holding_;
            Closed();
            openedAt_ = -1;
        }
        return v;
    }

private:
    size_t Senders() const { return static_cast<size_t>(__builtin_popcountll(senders_)); }
    void Closed() {
        lastButOne_ = lastSenders_;
        lastSenders_ = Senders();
    }

    double openedAt_ = -1;    // < 0: no tick being gathered
    uint64_t senders_ = 0;    // bit i: the player at roster slot i sent in this tick
    size_t lastSenders_ = 0;  // players who sent in the last tick (0: none seen yet)
    size_t lastButOne_ = 0;   // and in the one before
    bool holding_ = true;     // this tick's copies wait for it
};

}  // namespace net
