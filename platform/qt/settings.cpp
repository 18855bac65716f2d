#include "settings.h"

namespace platform {

ConnectionSettings readConnectionSettings() { return {}; }

} // namespace platform
