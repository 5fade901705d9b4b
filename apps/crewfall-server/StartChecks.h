// What the room server checks about its command line before it binds anything, so an operator
// hears about a setting that cannot work at start and not from the first player it fails.
#pragma once

#include <string>

namespace crewfall::server {

// True for an address that binds every interface ("0.0.0.0", "::", empty).
bool IsWildcardHost(const std::string& host);

// Empty when clients elsewhere can use the address the server hands out; else why not. Clients
// learn every region's and game server's address from the name server, so a server bound to every
// interface has to be told the one other machines reach it at.
std::string PublicHostProblem(const std::string& host, const std::string& publicHost);

// Empty when `folder` exists or can be made and a file can be written in it; else the reason.
std::string WritableFolderProblem(const std::string& folder);

}  // namespace crewfall::server
