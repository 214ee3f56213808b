#include "platform/version.h"

namespace vornel {

// VORNEL_VERSION is defined for this file alone, so that a new version
// compiles only this file again.
const std::string_view kVornelVersion = VORNEL_VERSION;

} // namespace vornel
