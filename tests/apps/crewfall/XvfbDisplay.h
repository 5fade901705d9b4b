// Gives a test an X display: the one in DISPLAY, or a private Xvfb started for the test (and
// stopped with it). Tests that draw skip cleanly when neither exists.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

class XvfbDisplay {
public:
    XvfbDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // -displayfd: Xvfb picks a free display and writes its number once it is ready.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        char buf[16] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) {
            Stop();
            return;
        }
        std::string display = ":" + std::string(buf, static_cast<size_t>(n));
        while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
            display.pop_back();
        setenv("DISPLAY", display.c_str(), 1);
        ok_ = true;
    }
    ~XvfbDisplay() { Stop(); }
    bool Available() const { return ok_; }

private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            unsetenv("DISPLAY");
        }
        pid_ = -1;
        ok_ = false;
    }
    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace apptest
