#include "session_stop.h"

#include "platform/socket_deadline.h"

void TSessionStop::Stop() {
    const std::lock_guard lock(FMutex);
    FStopped.store(true);
    if (FDeadline != nullptr) FDeadline->stop();
}

void TSessionStop::Attach(platform::SocketDeadline& deadline) {
    const std::lock_guard lock(FMutex);
    FDeadline = &deadline;
    if (FStopped.load()) deadline.stop();
}

void TSessionStop::Detach() {
    const std::lock_guard lock(FMutex);
    FDeadline = nullptr;
}
