// What a session sets on its handle before it connects, beyond the login itself.
#pragma once

#include <mysql.h>

#include "db/connection_options.h"

// Sets the waits and the encryption that the options ask for. False when something
// asked for cannot be set: the session must not connect then.
bool applyConnectionOptions(MYSQL* handle, const TConnectionOptions& options);
