// The room service's own status page, served on the metrics port at / : one HTML file with its
// style and a little script inside (nothing fetched from anywhere else), which asks /status.json
// every two seconds and draws the regions, processes, rooms and two small charts from it.
#pragma once

#include <string_view>

namespace net {

std::string_view StatusPageHtml();

}  // namespace net
