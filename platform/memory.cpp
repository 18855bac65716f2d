#include "memory.h"

#include <malloc.h>

namespace platform {

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void shareHeapsBetweenThreads() {
    // Two: the window's thread and the one that reads a result each keep a heap that the
    // other does not lock.
    mallopt(M_ARENA_MAX, 2);
}

} // namespace platform
