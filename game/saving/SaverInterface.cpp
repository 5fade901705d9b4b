/*
 * Moves the key table between memory and its file through SavingInternal.
 */
#include "game/saving/SaverInterface.h"

#include "game/saving/SavingInternal.h"

namespace Kelvane::Saving {

Result SaverInterface::Load() {
    return SavingInternal::DeserializeSaveFile(_path, _savedKeys);
}

Result SaverInterface::Save() const {
    return SavingInternal::SerializeSaveFile(_path, _savedKeys);
}

Result SaverInterface::DeleteFile() {
    Result r = SavingInternal::DeleteFile(_path);
    // Runs whether or not the deletion succeeded; `r` still reports a failure.
    _savedKeys.Clear();
    return r;
}

}  // namespace Kelvane::Saving
