// What one HTTP request to the metrics port asks, read from its line and headers alone (the port
// takes no body, so a request never needs more than its head).
#pragma once

#include <string>
#include <string_view>

namespace net {

struct HttpRequestHead {
    int refusal = 0;     // 0: servable; else the status to answer (400, 405, 413)
    const char* why = "";  // the refusal's text
    std::string path;    // without the query
};

// `head`: the bytes before the blank line that ends the headers.
HttpRequestHead ReadRequestHead(std::string_view head);

}  // namespace net
