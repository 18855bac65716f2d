// The program's heap as the system sees it.
#pragma once

namespace platform {

// Hands memory that the program has freed back to the system. The allocator keeps freed
// pages for reuse, so the memory of a long listing that has gone would otherwise stay in
// the process's resident size for as long as it runs.
void returnFreedMemory();

// Keeps the allocator to a few heaps for all threads. By default each new thread gets a
// heap of its own, which takes 64 MiB of address space at once: in an address space held
// to a few hundred MiB a handful of threads would leave none, and the next thread, the
// next batch of lines, would fail. Call it before the first threads start.
void shareHeapsBetweenThreads();

} // namespace platform
