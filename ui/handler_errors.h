// How an error leaves an event handler. Qt's widget code is built without exception
// support: an exception unwinding through it skips its clean-ups (leaking event data,
// leaving reference counts raised). So a handler's connection keeps the error, Qt's
// event delivery returns normally, and the application object rethrows it in its event
// dispatch, where the one default error handler reports it.
#pragma once

#include <exception>
#include <utility>

namespace handlers {

// Keeps the error for the event dispatch; a later error replaces an earlier one.
void keepError(std::exception_ptr error) noexcept;

// Rethrows the kept error, if any, and forgets it.
void rethrowKeptError();

// The slot to connect in place of handler: runs it and keeps what it throws.
template <class Handler> auto guarded(Handler handler) {
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (...) {
            keepError(std::current_exception());
        }
    };
}

} // namespace handlers
