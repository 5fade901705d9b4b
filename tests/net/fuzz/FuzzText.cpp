// libFuzzer target for the text the server reads apart from messages: the head of a request to
// the metrics port, and names cleaned of control and direction characters. Whatever the bytes, a
// head is served or refused with one of the statuses the port answers, and a cleaned name is
// well-formed UTF-8 with nothing left to clean.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/protocol/Utf8.h"
#include "net/server/HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    net::HttpRequestHead head = net::ReadRequestHead(text);
    if (head.refusal != 0 && head.refusal != 400 && head.refusal != 405 && head.refusal != 413) std::abort();
    if (head.refusal == 0 && head.path.find('?') != std::string::npos) std::abort();

    if (net::IsValidUtf8(text)) {
        std::string clean = net::StripUnsafeNameText(text);
        if (clean.size() > text.size() || !net::IsValidUtf8(clean) || net::HasUnsafeNameText(clean)) std::abort();
        if (net::StripUnsafeNameText(clean) != clean) std::abort();
        if (net::HasUnsafeNameText(text) == (clean == text)) std::abort();
    }
    return 0;
}
