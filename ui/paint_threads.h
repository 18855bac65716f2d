// The threads that Qt's painting shares its larger fills out to (the global thread pool).
// The painter waits for them, and Qt loses a fill whose thread it could not start: in a
// small address space, where a thread's stack may not be had, the window would hang in
// its next paint. So the threads are made once, at start-up, and kept.
#pragma once

// Makes the pool's threads now, a few with small stacks, and keeps them for the
// application's life; the pool never asks for another.
void keepPaintingThreads();
