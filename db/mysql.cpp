#include "mysql.h"

#include <array>
#include <string_view>
#include <vector>

namespace mysql {

namespace {

struct EntryPointSlot {
    const char* name;
    void (*bind)(void* address); // stores a looked-up address (null included)
    bool (*isNull)();
};

#define NAVLOOK_ENTRY_POINT_SLOT(name)                                                            \
    EntryPointSlot{#name,                                                                          \
                   [](void* address) { name = reinterpret_cast<decltype(name)>(address); },       \
                   [] { return name == nullptr; }},

const std::array<EntryPointSlot, ClientEntryPointCount> entryPointSlots = {
    {NAVLOOK_CLIENT_ENTRY_POINTS(NAVLOOK_ENTRY_POINT_SLOT)}};

#undef NAVLOOK_ENTRY_POINT_SLOT

void clearEntryPoints() {
    for (const EntryPointSlot& slot : entryPointSlots) slot.bind(nullptr);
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
    if (fileName == nullptr) fileName = DefaultClientLibraryName;
    // The loader opens the program itself for an empty name: no library by that name.
    ClientLibraryHandle = *fileName != '\0' ? platform::openLibrary(fileName) : nullptr;
    if (ClientLibraryHandle == nullptr) {
        ClientLibraryStatus = clsMissing;
        return ClientLibraryStatus;
    }
    ClientLibraryStatus = clsReady;
    for (const EntryPointSlot& slot : entryPointSlots) {
        void* address = platform::findLibrarySymbol(ClientLibraryHandle, slot.name);
        slot.bind(address);
        if (address == nullptr) ClientLibraryStatus = clsIncomplete;
    }
    return ClientLibraryStatus;
}

void FreeClientLibrary() {
    if (ClientLibraryHandle != nullptr) {
        endClientLibrary(ClientLibraryHandle);
        platform::closeLibrary(ClientLibraryHandle);
    }
    ClientLibraryHandle = nullptr;
    ClientLibraryStatus = clsNotLoaded;
    // Pointers into a released library must not survive it.
    clearEntryPoints();
}

bool ClientEntryPointPresent(std::string_view name) {
    if (!ClientLibraryLoaded()) return false;
    for (const EntryPointSlot& slot : entryPointSlots)
        if (name == slot.name) return !slot.isNull();
    return false;
}

std::vector<std::string_view> MissingEntryPoints() {
    std::vector<std::string_view> missing;
    if (ClientLibraryStatus != clsIncomplete) return missing;
    for (const EntryPointSlot& slot : entryPointSlots)
        if (slot.isNull()) missing.push_back(slot.name);
    return missing;
}

} // namespace mysql
