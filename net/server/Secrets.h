// Secrets the room service hands to one player alone (rejoin tickets): drawn from the system's
// cryptographic random source, never from a generator another player could run forwards or
// backwards from a secret of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// `bytes` random bytes from getrandom(2) as lower-case hex digits; empty when the system gives none
// (the caller then hands out no secret rather than a weak one).
std::string RandomSecretHex(size_t bytes);
// Compares in time that depends on the lengths only, so timing a wrong guess tells nothing of
// how much of it was right.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace net
