// The title that every message box bears: the platform's default for an application
// that sets none.
#pragma once

#include <QString>

// The executable's file name without its folder, cut at its first dot, with the first
// letter upper case and every later one lower case ("Navlook").
QString applicationTitle();

// The same rule for a given file path.
QString applicationTitleFor(const QString& executablePath);
