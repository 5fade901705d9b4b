// The --regions flag of the room server: "CODE:PORT,CODE:PORT". Codes are short lowercase names;
// ports must be distinct (0 picks a free one).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/server/ServerConfig.h"

namespace net {

// The regions, or none with `error` saying what is wrong.
std::optional<std::vector<RegionConfig>> ParseRegions(const std::string& text, std::string& error);

}  // namespace net
