// `crewfall --replay FILE`: reads a match recording and prints what happened in it (the kills in
// order and the winners), without a window or a room server.
#pragma once

#include <cstdio>
#include <string>

namespace engine {
class World;
}

namespace crewfall {

// Prints the summary to `out`, or the reason the file is not a recording to `err`. Returns the
// process exit code: 0, or 1 for a file that cannot be read.
int PrintReplay(const std::string& path, std::FILE* out, std::FILE* err);
// Makes the world ready to open the "ReplayView" scene that plays the recording back.
void StartReplayViewer(engine::World& world, const std::string& path);

}  // namespace crewfall
