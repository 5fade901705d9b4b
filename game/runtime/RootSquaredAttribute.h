// A marker on configuration fields of the bot behaviours: the field is compared against squared
// distances, so designers enter it as a plain distance. It does nothing at run time.
#pragma once

namespace Kelvane::Utilities {

struct RootSquaredAttribute {};

}  // namespace Kelvane::Utilities
