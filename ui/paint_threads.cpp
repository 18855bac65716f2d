#include "paint_threads.h"

#include <algorithm>
#include <memory>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace {
// A fill's share needs little stack; the default of 8 MiB would count against the
// address space for nothing.
constexpr uint PaintStackBytes = 1 << 20;
// Loose: a thread that has not started by then never will.
constexpr int StartMilliseconds = 5000;
} // namespace

void keepPaintingThreads() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int wanted = std::clamp(QThread::idealThreadCount(), 1, 4);
    pool.setStackSize(PaintStackBytes);
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(wanted);
    // Each task holds its thread until all have started, so that each has one of its own.
    // Shared: a task that the pool runs late finds the semaphores still there.
    struct TGate {
        QSemaphore started;
        QSemaphore open;
    };
    const auto gate = std::make_shared<TGate>();
    for (int i = 0; i < wanted; ++i)
        pool.start([gate] {
            gate->started.release();
            gate->open.acquire();
        });
    gate->started.tryAcquire(wanted, StartMilliseconds);
    gate->open.release(wanted);
}
