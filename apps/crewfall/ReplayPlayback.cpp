#include "apps/crewfall/ReplayPlayback.h"

#include "apps/crewfall/ReplayViewer.h"
#include "engine/core/World.h"
#include "game/meetings/MeetingReplay.h"
#include "game/network/ReplaySummary.h"
#include "net/protocol/Replay.h"

namespace crewfall {

int PrintReplay(const std::string& path, std::FILE* out, std::FILE* err) {
    std::string error;
    // Read as a stream: a damaged file of any size is refused at its fault, a whole one summed up
    // one record at a time.
    std::optional<game::ReplaySummary> summary = game::SummarizeReplayFile(path, error);
    if (!summary) {
        std::fprintf(err, "crewfall --replay: %s\n", error.c_str());
        return 1;
    }
    std::fputs(game::FormatReplaySummary(*summary).c_str(), out);
    if (std::optional<std::string> meetings = game::FormatReplayMeetings(path, *summary, error))
        std::fputs(meetings->c_str(), out);
    return 0;
}

void StartReplayViewer(engine::World& world, const std::string& path) {
    ReplayViewer::Register(world);
    ReplayViewer::SetRecordingFile(world, path);
}

}  // namespace crewfall
