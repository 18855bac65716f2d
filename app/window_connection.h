// The main window's connection, from the user's settings and keyring, as it opens.
#pragma once

#include "config/connection_settings.h"

// Reads the settings, asking the keyring to be unlocked (the desktop shows its own
// prompt), and puts on record (standard error) why the password box stays empty and
// which settings did not hold: the window has nowhere to show either.
TConnectionChoice readWindowConnection();
