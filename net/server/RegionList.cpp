/*
 * Splits the flag's text at commas and checks the items in turn, stopping at the first bad one, so
 * the caller gets either the full list or an error naming the culprit.
 */
#include "net/server/RegionList.h"

#include <algorithm>
#include <charconv>

namespace net {

std::optional<std::vector<RegionConfig>> ParseRegions(const std::string& text, std::string& error) {
    std::vector<RegionConfig> regions;
    size_t start = 0;
    // With `<=`, an empty text or the empty item after a trailing comma still reaches the checks
    // and is refused. The last item sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 16) {
            error = "region '" + item + "' is not CODE:PORT";
            return std::nullopt;
        }
        std::string code = item.substr(0, colon);
        if (!std::all_of(code.begin(), code.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            })) {
            error = "region code '" + code + "' must be lowercase letters, digits or '-'";
            return std::nullopt;
        }
        unsigned port = 0;
        const char* first = item.data() + colon + 1;
        const char* last = item.data() + item.size();
        auto [ptr, ec] = std::from_chars(first, last, port);
        // from_chars takes no sign or space and may stop early, so "eu:70x" and "eu:1:2" fail on
        // ptr, while "eu:" fails on first == last.
        if (first == last || ec != std::errc() || ptr != last || port > 65535) {
            error = "region '" + item + "' has a bad port";
            return std::nullopt;
        }
        for (const RegionConfig& r : regions) {
            if (r.code == code) {
                error = "region '" + code + "' is listed twice";
                return std::nullopt;
            }
            if (port != 0 && r.port == port) {
                error = "port " + std::to_string(port) + " is used by two regions";
                return std::nullopt;
            }
        }
        regions.push_back({code, static_cast<uint16_t>(port)});
        start = end + 1;
    }
    return regions;
}

}  // namespace net
