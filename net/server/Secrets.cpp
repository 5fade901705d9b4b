/*
 * Fills a buffer from the kernel's random source and spells it as hex, and compares two secrets
 * without stopping at the first difference.
 */
#include "net/server/Secrets.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace net {

std::string RandomSecretHex(size_t bytes) {
    std::vector<uint8_t> raw(bytes);
    size_t got = 0;
    while (got < bytes) {
        // A call may be interrupted or return fewer bytes than asked, so the loop resumes at got
        // until the buffer is full.
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        got += static_cast<size_t>(n);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes);
    for (uint8_t b : raw) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace net
