// What the room server checks about its command line before it binds anything, so an operator
// hears about a setting that cannot work at start and not from the first player it fails.
#pragma once

#include <string>
#include <vector>

namespace crewfall::server {

// Empty when nothing was left over by the parse; else the unknown arguments typed on the command
// line, or else every unknown key of the --config file, by name.
std::string LeftOverProblem(const std::vector<std::string>& leftOver, int argc, const char* const* argv,
                            const std::string& configFile);

// True for an address that binds every interface ("0.0.0.0", "::", empty).
bool IsWildcardHost(const std::string& host);

// Empty when clients elsewhere can use the address the server hands out; else why not. Clients
// learn every region's and game server's address from the name server, so a server bound to every
// interface has to be told the one other machines reach it at.
std::string PublicHostProblem(const std::string& host, const std::string& publicHost);

// True when `host` is a numeric address of one of this machine's own interfaces. A server bound to
// every address answers from whichever address the system picks for the way back, and a client
// drops answers from an address it did not write to: a server on a machine of several addresses
// binds its public one when it is its own. Behind NAT the public address is not (and the one way
// back is translated to it).
bool IsAddressOfThisMachine(const std::string& host);

// Empty when `folder` exists or can be made and a file can be written in it; else the reason.
std::string WritableFolderProblem(const std::string& folder);

}  // namespace crewfall::server
