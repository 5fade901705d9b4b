// Peak resident memory of reading recordings, each case in a child process of its own (so one
// case's peak does not hide another's):
//   replay_damaged_1gib_peak_kib   a sparse 1 GiB file whose first record's length (byte 18) is 0,
//                                  refused by ReadReplayFile
//   replay_stream_1gib_peak_kib    a 1 GiB recording made on the fly (1 MiB records) read through
//                                  ReplayReader to its end
//   replay_baseline_peak_kib       the child doing nothing (what the two above are compared with)
// and the time each case took. Prints RESULT lines.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "net/protocol/MessageCodec.h"
#include "net/protocol/Replay.h"
#include "net/protocol/ReplayReader.h"

namespace {

constexpr size_t kGiB = size_t{1} << 30;

// Runs `work` in a child; returns its peak resident set in KiB and the wall seconds, or -1.
std::pair<long, double> InChild(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0.0};
    return {usage.ru_maxrss, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

void Result(const char* name, std::pair<long, double> r) {
    std::printf("RESULT %s_peak_kib %ld KiB\n", name, r.first);
    std::printf("RESULT %s_seconds %.3f s\n", name, r.second);
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path damaged = fs::temp_directory_path() / ("crewfall-bench-replay-" + std::to_string(::getpid()));
    {
        std::vector<uint8_t> head;
        net::EncodeReplayHeader(head, "abc");
        net::AppendReplayRecord(head, 1.0, {});
        std::ofstream out(damaged, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    fs::resize_file(damaged, kGiB);

    Result("replay_baseline", InChild([] { return true; }));
    Result("replay_damaged_1gib", InChild([&] {
               std::string error;
               return !net::ReadReplayFile(damaged.string(), error) && !error.empty();
           }));
    Result("replay_stream_1gib", InChild([] {
               net::EventMsg big;
               big.code = 9;
               big.payload.value = net::Value(net::ObjectArray(16, net::Value(net::ByteArray(64000, 0x5A))));
               std::vector<uint8_t> message, one, header;
               net::EncodeMessage(message, big);
               net::AppendReplayRecord(one, 2.0, message);
               net::EncodeReplayHeader(header, "room R");
               const size_t total = header.size() + (kGiB / one.size() + 1) * one.size();
               size_t at = 0;
               net::ReplayReader reader([&](std::span<uint8_t> out) {
                   size_t n = 0;
                   while (n < out.size() && at < total) {
                       const uint8_t* from = at < header.size() ? header.data() + at
                                                                : one.data() + (at - header.size()) % one.size();
                       const size_t left = at < header.size() ? header.size() - at
                                                              : one.size() - (at - header.size()) % one.size();
                       const size_t k = std::min(left, out.size() - n);
                       std::memcpy(out.data() + n, from, k);
                       n += k;
                       at += k;
                   }
                   return n;
               });
               std::string error;
               if (!reader.ReadHeader(error)) return false;
               net::ReplayRecord record;
               net::ReplayReader::Next next;
               while ((next = reader.Read(record, error)) == net::ReplayReader::Next::Record) {
               }
               return next == net::ReplayReader::Next::End;
           }));
    fs::remove(damaged);
    return 0;
}
