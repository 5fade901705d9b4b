// The outcome of a save-package operation: success, or a failure with a message for the log.
// Save and load failures are reported this way so nothing is ever thrown across the game's parts.
#pragma once

#include <string>
#include <utility>

namespace Kelvane::Saving {

class [[nodiscard]] Result {
public:
    static Result Ok() { return Result(); }
    static Result Fail(std::string message) {
        Result r;
        r.failed_ = true;
        r.error_ = message.empty() ? std::string("unknown error") : std::move(message);
        return r;
    }

    bool IsOk() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const std::string& Error() const { return error_; }

    // The same failure with some context in front ("company.dat: ...").
    Result WithContext(const std::string& context) const {
        if (!failed_) return *this;
        return Fail(context + ": " + error_);
    }

private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace Kelvane::Saving
