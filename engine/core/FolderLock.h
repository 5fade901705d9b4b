// Holds a folder for one process at a time, so two copies of the game started on one data folder
// cannot write the same save over each other. The lock is advisory (flock on a lock file in the
// folder) and the kernel drops it when its holder dies, however it dies: a crash never leaves the
// folder locked. Two locks taken in one process on one folder exclude each other as well.
#pragma once

#include <string>

namespace engine {

class FolderLock {
public:
    enum class Status {
        Held,           // this lock holds the folder
        HeldElsewhere,  // another process (or another lock in this one) holds it
        Failed,         // the lock file could not be opened or locked
    };

    static constexpr const char* kFileName = "crewfall.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries to hold `folder` (made if missing) without waiting. On HeldElsewhere `detail` names
    // the holder's process id when it is known; on Failed it gives the reason.
    Status TryHold(const std::string& folder, std::string* detail = nullptr);
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

}  // namespace engine
