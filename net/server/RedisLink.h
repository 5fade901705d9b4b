// One connection to the Redis server that holds the region's shared room directory: commands as
// argument lists, pipelined, with a short timeout and a reconnect on the next use after a failure.
// Not thread-safe: each thread that talks to Redis owns its own link.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace net {

// A reply flattened to what the directory needs: a status or string, an integer, or an array of strings.
struct RedisReply {
    bool ok = false;  // false: the connection failed or Redis answered with an error
    bool nil = false;
    long long integer = 0;
    std::string text;                // status, bulk string or error text
    std::vector<std::string> items;  // array replies (nested arrays are not needed)
};

class RedisLink {
public:
    RedisLink(std::string host, int port, int timeoutMs = 500);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // Sends every command at once and reads their replies in order.
    std::vector<RedisReply> Pipeline(const std::vector<std::vector<std::string>>& commands);
    RedisReply Command(const std::vector<std::string>& command);
    bool Connected() const { return context_ != nullptr; }
    // Why the last connect or command failed.
    const std::string& LastError() const { return error_; }

private:
    bool Ensure();
    void Reset(const std::string& why);

    std::string host_;
    int port_;
    int timeoutMs_;
    redisContext* context_ = nullptr;
    std::string error_;
};

// "HOST:PORT" of the --redis flag; none with `error` set when it is malformed.
std::optional<std::pair<std::string, int>> ParseHostPort(const std::string& text, std::string& error);

}  // namespace net
