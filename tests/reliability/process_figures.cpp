/*
 * Takes a snapshot of the process from /proc/self and the allocator, so that two snapshots can be
 * compared. A figure from /proc that cannot be read becomes -1 instead of an error.
 */
#include "process_figures.h"

#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <sstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAVLOOK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Defining the macro twice with the same value is allowed, so both checks may apply.
#define NAVLOOK_ASAN 1
#endif
#ifdef NAVLOOK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace reliability {

namespace {

// The colon makes the key match a whole field name; stol skips the blanks and stops at the unit,
// so "VmRSS:  1234 kB" gives 1234.
long statusValue(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// With 0, 1 and 2 open, the directory's own descriptor makes 4 entries, and 3 is returned.
int countDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count - 1; // the one opendir holds
}

std::size_t heapInUse() {
#ifdef NAVLOOK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks.
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

ProcessFigures measureProcess() {
    ProcessFigures figures;
    figures.heapBytes = heapInUse();
    figures.rssKiB = statusValue("VmRSS");
    figures.descriptors = countDescriptors();
    figures.threads = static_cast<int>(statusValue("Threads"));
    return figures;
}

std::string describe(const ProcessFigures& figures) {
    std::ostringstream text;
    text << "rss " << figures.rssKiB << " KiB, heap " << figures.heapBytes << " B, descriptors "
         << figures.descriptors << ", threads " << figures.threads;
    return text.str();
}

bool residentSizeMeaningful() {
#ifdef NAVLOOK_ASAN
    return false;
#else
    return true;
#endif
}

} // namespace reliability
