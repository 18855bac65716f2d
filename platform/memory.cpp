/*
 * Trims glibc's heap on request; does nothing under other C libraries.
 */
#include "memory.h"

#include <malloc.h>

namespace platform {

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace platform
