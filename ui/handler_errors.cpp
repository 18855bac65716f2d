#include "handler_errors.h"

namespace handlers {

namespace {
// Everything runs on the GUI thread: one slot is enough.
std::exception_ptr keptError;
} // namespace

void keepError(std::exception_ptr error) noexcept {
    keptError = std::move(error);
}

void rethrowKeptError() {
    if (!keptError) return;
    std::exception_ptr error = std::exchange(keptError, nullptr);
    std::rethrow_exception(error);
}

} // namespace handlers
