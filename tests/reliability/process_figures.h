// What a process holds, read before and after a long run to see that nothing piles up.
#pragma once

#include <cstddef>
#include <string>

namespace reliability {

struct ProcessFigures {
    long rssKiB = 0;           // VmRSS
    std::size_t heapBytes = 0; // bytes the allocator has handed out and not had back
    int descriptors = 0;       // entries of /proc/self/fd
    int threads = 0;           // Threads
};

ProcessFigures measureProcess();
std::string describe(const ProcessFigures& figures);

// Under AddressSanitizer the heap figure is the sanitizer's own count, and the resident
// size grows with its quarantine of freed blocks, so it says nothing about leaks there.
bool residentSizeMeaningful();

} // namespace reliability
