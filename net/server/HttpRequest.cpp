/*
 * Turns the head of an HTTP request into either a path to serve or a status with its reason.
 * ReadRequestHead checks the request line, then the headers for an announced body, then the
 * method, and the first check that fails decides the answer. It works on views into the caller's
 * buffer and copies just the path.
 */
#include "net/server/HttpRequest.h"

#include <cctype>

namespace net {

namespace {

// `prefix` must be given in lower case, since only `text` is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Dropping '\r' at the end lets lines be split on '\n' alone, whether they end in CRLF or LF.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

HttpRequestHead ReadRequestHead(std::string_view head) {
    HttpRequestHead out;
    size_t lineEnd = head.find('\n');
    std::string_view line = Trim(head.substr(0, lineEnd));
    size_t space = line.find(' ');
    // A missing first space carries npos over, so the test below covers both. For "GET
    // /metrics?x=1 HTTP/1.1" the spaces are at 3 and 16, and the target is the 12 characters
    // between.
    size_t space2 = space == std::string_view::npos ? space : line.find(' ', space + 1);
    if (space == std::string_view::npos || space2 == std::string_view::npos ||
        line.substr(space2 + 1).substr(0, 5) != "HTTP/") {
        out.refusal = 400;
        out.why = "not an HTTP request";
        return out;
    }
    std::string_view method = line.substr(0, space);
    std::string_view target = line.substr(space + 1, space2 - space - 1);
    // Both pages take no body: a request that announces one is refused without a byte of it read.
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 1);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        bool body = StartsWithNoCase(header, "transfer-encoding:");
        // 15 is the length of "content-length:". The value is compared as text, so "0" passes and
        // "00" counts as a body.
        if (StartsWithNoCase(header, "content-length:")) body = Trim(header.substr(15)) != "0";
        if (body) {
            out.refusal = 413;
            out.why = "this endpoint takes no request body";
            return out;
        }
    }
    // Checked after the headers: a POST with a body gets 413, one without gets 405.
    if (method != "GET") {
        out.refusal = 405;
        out.why = "only GET is served";
        return out;
    }
    // Without a '?', find gives npos and the whole target is kept.
    out.path = std::string(target.substr(0, target.find('?')));
    return out;
}

}  // namespace net
