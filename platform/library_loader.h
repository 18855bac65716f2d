// Opening a shared library by name and looking up its exported functions:
// dlopen/dlsym/dlclose here, LoadLibraryA/GetProcAddress/FreeLibrary on Windows.
#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;

// Returns null when the file cannot be opened. A bare file name goes through the
// system's usual library search; a path is used as it stands.
LibraryHandle openLibrary(const char* fileName);

// Returns null when the library exports no such name.
void* findLibrarySymbol(LibraryHandle library, const char* name);

void closeLibrary(LibraryHandle library);

// The file that an open library was loaded from, as the loader found it (a bare name
// resolved to its path); empty when the loader does not say.
std::string libraryFilePath(LibraryHandle library);

} // namespace platform
