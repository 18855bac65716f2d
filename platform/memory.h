// The program's heap as the system sees it.
#pragma once

namespace platform {

// Hands memory that the program has freed back to the system. The allocator keeps freed
// pages for reuse, so the memory of a long listing that has gone would otherwise stay in
// the process's resident size for as long as it runs.
void returnFreedMemory();

} // namespace platform
