// Opening a shared library by name and looking up its exported functions:
// dlopen/dlsym/dlclose here, LoadLibraryA/GetProcAddress/FreeLibrary on Windows.
#pragma once

#include <span>
#include <string>
#include <type_traits>

namespace platform {

using LibraryHandle = void*;

// Returns null when the file cannot be opened, and then, when reason is given, sets it
// to the loader's own words on why ("/etc/passwd: invalid ELF header": no such file, no
// shared library, one of another machine, a library it needs that is not there). A bare
// file name goes through the system's usual library search; a path is used as it stands.
LibraryHandle openLibrary(const char* fileName, std::string* reason = nullptr);

// Takes the variable out of the process's environment, so that a library opened later
// never reads it. Before the program's other threads start reading the environment.
void removeEnvironmentVariable(const char* name);

// Returns null when the library exports no such name.
void* findLibrarySymbol(LibraryHandle library, const char* name);

void closeLibrary(LibraryHandle library);

// The file that an open library was loaded from, as the loader found it (a bare name
// resolved to its path); empty when the loader does not say.
std::string libraryFilePath(LibraryHandle library);

// A function pointer variable and the exported name whose address it takes. The
// variable keeps its own type: the binding stores into it through a conversion made
// for that type, so no caller casts an address itself.
class SymbolBinding {
  public:
    template <class Function>
    requires std::is_function_v<Function>
    constexpr SymbolBinding(const char* name, Function*& variable)
        : FName(name), FVariable(&variable), FStore([](void* slot, void* address) {
              *static_cast<Function**>(slot) = reinterpret_cast<Function*>(address);
          }),
          FIsBound(
              [](const void* slot) { return *static_cast<Function* const*>(slot) != nullptr; }) {}

    const char* name() const { return FName; }
    bool isBound() const { return FIsBound(FVariable); }
    void store(void* address) const { FStore(FVariable, address); }

  private:
    const char* FName;
    void* FVariable;
    void (*FStore)(void* slot, void* address);
    bool (*FIsBound)(const void* slot);
};

// Looks every name up in the library and stores its address in its variable, null for
// a name that the library does not export. Returns how many names were missing.
int bindByName(LibraryHandle library, std::span<const SymbolBinding> bindings);

// Sets every variable back to null, as before any binding.
void unbind(std::span<const SymbolBinding> bindings);

} // namespace platform
