#include "engine/core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace engine {

FolderLock::~FolderLock() {
    Release();
}

void FolderLock::Release() {
    if (fd_ < 0) return;
    // The lock file itself stays: removing it would let a newcomer lock a fresh file while an
    // older holder still locks the unlinked one.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

FolderLock::Status FolderLock::TryHold(const std::string& folder, std::string* detail) {
    Release();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + kFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (detail) *detail = "cannot open " + path + ": " + std::strerror(errno);
        return Status::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            if (detail) {
                char text[32] = {};
                const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
                const std::string pid =
                    n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
                *detail = pid.empty() ? std::string("held by another process") : "held by process " + pid;
            }
            ::close(fd);
            return Status::HeldElsewhere;
        }
        if (detail) *detail = "cannot lock " + path + ": " + std::strerror(error);
        ::close(fd);
        return Status::Failed;
    }
    // The holder's process id, for the message the next one shows. Only a hint: the lock is what
    // counts, so a failed write here changes nothing.
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    return Status::Held;
}

}  // namespace engine
