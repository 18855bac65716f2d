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

LibraryHandle openLibrary(const char* fileName, std::string* reason) {
    const HMODULE library = LoadLibraryA(fileName);
    if (library == nullptr && reason != nullptr) {
        const DWORD error = GetLastError();
        char text[512];
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
        // The system's texts end with a line break.
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
            --length;
        *reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    }
    return reinterpret_cast<LibraryHandle>(library);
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
    // A length of MAX_PATH means that the path was cut short, so it yields an empty string like a
    // failure does.
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

#else

LibraryHandle openLibrary(const char* fileName, std::string* reason) {
    // RTLD_LOCAL keeps the client library's symbols out of the global namespace, so a
    // second library of the same interface (a test double) never binds to the first.
    LibraryHandle library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && reason != nullptr) {
        // dlerror's text is this thread's, and only until the loader's next call.
        const char* text = dlerror();
        *reason = text != nullptr ? text : "";
    }
    return library;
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
    // The name belongs to the loader; the returned string is a copy that outlives the library.
    return map->l_name;
}

#endif

int bindByName(LibraryHandle library, std::span<const SymbolBinding> bindings) {
    int missing = 0;
    for (const SymbolBinding& binding : bindings) {
        // A missing name overwrites its variable with null, so no address from an earlier binding
        // stays behind, and the loop still goes on to the remaining names.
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
