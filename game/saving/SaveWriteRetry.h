// The pace of retries after a failed save write: the first retry comes after the usual one-second
// cooldown and every further failure doubles the wait up to a cap, so a full disk is not hammered
// (nor the log filled) every second. It also tells when a failure has a new cause, which is when
// the save manager logs it and tells the player.
#pragma once

#include <string>

namespace Kelvane::Saving {

class SaveWriteRetry {
public:
    static constexpr float kFirstDelay = 1.f;  // seconds, the save manager's cooldown
    static constexpr float kMaxDelay = 30.f;   // seconds

    // Records a failed write. Returns the wait before the next try; `newCause` is true when this
    // failure's cause differs from the previous one's (or ends a run of good writes).
    float Failed(const std::string& cause, bool& newCause);
    // Records a good write; true when it ends a run of failures.
    bool Succeeded();

    bool Failing() const { return failures_ > 0; }
    int Failures() const { return failures_; }
    const std::string& Cause() const { return cause_; }

private:
    std::string cause_;
    int failures_ = 0;
};

}  // namespace Kelvane::Saving
