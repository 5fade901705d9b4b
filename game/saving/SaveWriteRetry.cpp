#include "game/saving/SaveWriteRetry.h"

#include <algorithm>

namespace Kelvane::Saving {

float SaveWriteRetry::Failed(const std::string& cause, bool& newCause) {
    newCause = failures_ == 0 || cause != cause_;
    cause_ = cause;
    // Doubling stops at the cap long before the count could overflow the shift.
    const int doublings = std::min(failures_, 16);
    ++failures_;
    return std::min(kMaxDelay, kFirstDelay * static_cast<float>(1 << doublings));
}

bool SaveWriteRetry::Succeeded() {
    const bool recovered = failures_ > 0;
    failures_ = 0;
    cause_.clear();
    return recovered;
}

}  // namespace Kelvane::Saving
