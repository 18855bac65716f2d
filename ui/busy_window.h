// The window during a search. The window's thread runs its event loop while the search's
// own thread reads the result, so the window paints and answers the desktop; but the
// input made meanwhile is not for it: a 清除结果 would wipe the answer, a second 搜索
// would run a second search, a menu would run a handler. So the input made during the
// search is dropped, not deferred, and a busy cursor shows that the window is at work.
// Two requests stop the search instead: Esc in the main window, and the main window's
// close request (its close box, Alt+F4), which then closes it once the search has ended.
#pragma once

#include <functional>
#include <memory>

class QWidget;

class TBusyWindow {
  public:
    // Shows the busy cursor at once, and drops input from now on; stop runs on Esc in
    // window or on window's close request.
    TBusyWindow(QWidget& window, std::function<void()> stop);
    // Drops the input made meanwhile, then shows the ordinary cursor again.
    ~TBusyWindow();

    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;

    // Around the modal notice, which works as usual: what the user did before it came up
    // is dropped, so that no key pressed during the wait dismisses it unread, and the
    // ordinary cursor shows while it is up.
    void BeginNotice();
    void EndNotice();

    // The user asked the window to close during the search.
    bool CloseAsked() const;

    class TInputDropper;

  private:
    std::unique_ptr<TInputDropper> FDropper;
};

// Delivers what the desktop has queued for the application, except input: mouse
// buttons, the wheel, keys, touch and tablet events and the desktop's close requests
// are dropped.
void dropPendingInput();
