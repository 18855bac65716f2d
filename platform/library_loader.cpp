#include "library_loader.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace platform {

void removeEnvironmentVariable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

#ifdef _WIN32

LibraryHandle openLibrary(const char* fileName) {
    return reinterpret_cast<LibraryHandle>(LoadLibraryA(fileName));
}

void* findLibrarySymbol(LibraryHandle library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(LibraryHandle library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

std::string libraryFilePath(LibraryHandle library) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

#else

LibraryHandle openLibrary(const char* fileName) {
    // RTLD_LOCAL keeps the client library's symbols out of the global namespace, so a
    // second library of the same interface (a test double) never binds to the first.
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void* findLibrarySymbol(LibraryHandle library, const char* name) {
    return dlsym(library, name);
}

void closeLibrary(LibraryHandle library) {
    dlclose(library);
}

std::string libraryFilePath(LibraryHandle library) {
    link_map* map = nullptr;
    if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr)
        return {};
    return map->l_name;
}

#endif

int bindByName(LibraryHandle library, std::span<const SymbolBinding> bindings) {
    int missing = 0;
    for (const SymbolBinding& binding : bindings) {
        binding.store(findLibrarySymbol(library, binding.name()));
        if (!binding.isBound()) ++missing;
    }
    return missing;
}

void unbind(std::span<const SymbolBinding> bindings) {
    for (const SymbolBinding& binding : bindings)
        binding.store(nullptr);
}

} // namespace platform
