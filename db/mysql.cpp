#include "mysql.h"

#include <array>
#include <string_view>
#include <vector>

namespace mysql {

namespace {

#define NAVLOOK_ENTRY_POINT_BINDING(name) platform::SymbolBinding{#name, name},

constinit const std::array<platform::SymbolBinding, ClientEntryPointCount> EntryPointBindings = {
    {NAVLOOK_CLIENT_ENTRY_POINTS(NAVLOOK_ENTRY_POINT_BINDING)}};
constinit const platform::SymbolBinding ExtraEntryPointBindings[] = {
    NAVLOOK_EXTRA_ENTRY_POINTS(NAVLOOK_ENTRY_POINT_BINDING)};

#undef NAVLOOK_ENTRY_POINT_BINDING

std::string askedFileName = DefaultClientLibraryName; // the last one LoadClientLibrary was given
// Why the last load opened no library, in the loader's words; empty otherwise.
std::string loadFailure;

// The loader's reason without the file name it starts with, where that is the name asked
// for: the report names that file already. The name of another file stays: a library
// that the client library needs, say.
std::string reasonAfterName(const std::string& reason, const std::string& fileName) {
    const std::string prefix = fileName + ": ";
    return reason.starts_with(prefix) ? reason.substr(prefix.size()) : reason;
}

// The library keeps what it set up on first use (error texts, client plugins) until it
// is told to end; unloading it without that leaves the memory behind on every release.
// Not a bound entry point: only the release looks it up, and a library without it is
// simply released.
void endClientLibrary(platform::LibraryHandle library) {
    if (void* end = platform::findLibrarySymbol(library, "mysql_server_end"))
        reinterpret_cast<decltype(&::mysql_server_end)>(end)();
}

} // namespace

TClientLibraryStatus LoadClientLibrary(const char* fileName) {
    FreeClientLibrary();
    // The library loads every plugin named in LIBMYSQL_PLUGINS as it sets itself up, from
    // the folder in MARIADB_PLUGIN_DIR: whoever sets the environment would have any file
    // of theirs run inside the program. A handle's own plugin folder (see
    // applyConnectionOptions) does not reach that first load.
    for (const char* name : {"LIBMYSQL_PLUGINS", "MARIADB_PLUGIN_DIR"})
        platform::removeEnvironmentVariable(name);
    if (fileName == nullptr) fileName = DefaultClientLibraryName;
    askedFileName = fileName;
    // The loader opens the program itself for an empty name: no library by that name.
    std::string reason = "an empty name names no library file";
    ClientLibraryHandle = *fileName != '\0' ? platform::openLibrary(fileName, &reason) : nullptr;
    if (ClientLibraryHandle == nullptr) {
        loadFailure = reasonAfterName(reason, askedFileName);
        ClientLibraryStatus = clsMissing;
        return ClientLibraryStatus;
    }
    const int missing = platform::bindByName(ClientLibraryHandle, EntryPointBindings);
    platform::bindByName(ClientLibraryHandle, ExtraEntryPointBindings);
    ClientLibraryStatus = missing == 0 ? clsReady : clsIncomplete;
    return ClientLibraryStatus;
}

void FreeClientLibrary() {
    if (ClientLibraryHandle != nullptr) {
        endClientLibrary(ClientLibraryHandle);
        platform::closeLibrary(ClientLibraryHandle);
    }
    ClientLibraryHandle = nullptr;
    ClientLibraryStatus = clsNotLoaded;
    loadFailure.clear();
    // Pointers into a released library must not survive it.
    platform::unbind(EntryPointBindings);
    platform::unbind(ExtraEntryPointBindings);
}

bool ClientEntryPointPresent(std::string_view name) {
    if (!ClientLibraryLoaded()) return false;
    for (const platform::SymbolBinding& binding : EntryPointBindings)
        if (name == binding.name()) return binding.isBound();
    return false;
}

std::vector<std::string_view> MissingEntryPoints() {
    std::vector<std::string_view> missing;
    if (ClientLibraryStatus != clsIncomplete) return missing;
    for (const platform::SymbolBinding& binding : EntryPointBindings)
        if (!binding.isBound()) missing.push_back(binding.name());
    return missing;
}

std::string ClientLibraryReport(bool (*called)(std::string_view name)) {
    std::string report = askedFileName;
    const std::string path = platform::libraryFilePath(ClientLibraryHandle);
    if (!path.empty() && path != report) report += " (" + path + ")";
    if (!ClientLibraryLoaded())
        return report + ": missing" + (loadFailure.empty() ? "" : " (" + loadFailure + ")");
    std::string needed, unused;
    for (std::string_view name : MissingEntryPoints())
        (called == nullptr || called(name) ? needed : unused).append(" ").append(name);
    report += needed.empty() ? ": ready" : ": incomplete, without" + needed;
    // Debian's library lacks a few old names: a healthy library for this program.
    if (!unused.empty()) report += "; it lacks" + unused + ", which NAVLOOK never calls";
    return report;
}

} // namespace mysql
