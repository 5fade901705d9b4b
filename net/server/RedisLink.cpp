/*
 * Sends commands to Redis over one blocking connection, opened on first use and again after a
 * failure, and turns hiredis replies into plain values. Replies keep the order of the commands,
 * and those not received stay not ok. There is no lock here, so callers must keep a link to one
 * thread at a time.
 */
#include "net/server/RedisLink.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace net {

namespace {

// ok stays false for a missing reply or a Redis error, while nil is a valid answer. Array elements
// that are not strings become empty ones, so positions are kept.
RedisReply Flatten(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_ERROR:
            out.text.assign(r->str, r->len);
            return out;
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_STRING:
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.integer = r->integer;
            break;
        case REDIS_REPLY_NIL:
            out.nil = true;
            break;
        case REDIS_REPLY_ARRAY:
            out.items.reserve(r->elements);
            for (size_t i = 0; i < r->elements; ++i) {
                const redisReply* e = r->element[i];
                if (e && (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS))
                    out.items.emplace_back(e->str, e->len);
                else
                    out.items.emplace_back();
            }
            break;
        default:
            break;
    }
    out.ok = true;
    return out;
}

}  // namespace

RedisLink::RedisLink(std::string host, int port, int timeoutMs)
    : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs) {}

RedisLink::~RedisLink() {
    if (context_) redisFree(context_);
}

// Dropping the context also discards replies not yet read, so none can be taken for the answer to
// a later command; the next call connects again.
void RedisLink::Reset(const std::string& why) {
    error_ = why;
    if (context_) redisFree(context_);
    context_ = nullptr;
}

bool RedisLink::Ensure() {
    if (context_) return true;
    timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
    redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
    if (!c || c->err) {
        error_ = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        return false;
    }
    // The connect timeout does not cover later reads and writes.
    redisSetTimeout(c, timeout);
    context_ = c;
    return true;
}

std::vector<RedisReply> RedisLink::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    std::vector<RedisReply> replies(commands.size());
    if (commands.empty() || !Ensure()) return replies;
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& command : commands) {
        argv.clear();
        lengths.clear();
        for (const std::string& a : command) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        // Lengths go along because room records may hold zero bytes. This only fills the output
        // buffer; the first redisGetReply sends it.
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            Reset(context_->errstr);
            return replies;
        }
    }
    for (RedisReply& reply : replies) {
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK) {
            Reset(context_->errstr[0] ? context_->errstr : "connection lost");
            return replies;
        }
        reply = Flatten(static_cast<redisReply*>(raw));
        // An error reply leaves the connection open, and the remaining replies are still read.
        if (!reply.ok) error_ = reply.text;
        freeReplyObject(raw);
    }
    return replies;
}

RedisReply RedisLink::Command(const std::vector<std::string>& command) {
    return Pipeline({command}).front();
}

std::optional<std::pair<std::string, int>> ParseHostPort(const std::string& text, std::string& error) {
    // The last colon splits, so "::1:6379" gives host "::1" and port 6379.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        error = "'" + text + "' is not HOST:PORT";
        return std::nullopt;
    }
    int port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, port);
    // Catches an empty port, trailing characters as in "6379x" and numbers out of range.
    if (first == last || ec != std::errc() || ptr != last || port < 1 || port > 65535) {
        error = "'" + text + "' has a bad port";
        return std::nullopt;
    }
    return std::make_pair(text.substr(0, colon), port);
}

}  // namespace net
