// The window during a search. A search holds the window's thread from the press of 搜索
// to its end (it only puts the lines into the pane that the search's own thread reads),
// and the window takes no input meanwhile. The desktop still queues what the
// user clicks and types, and Qt would deliver it all once the search returns: a
// 清除结果 would wipe the answer, a second 搜索 would run a second search, a close
// request would close a window. So the input
// made during the search is dropped, not deferred, and a busy cursor shows that the
// window is at work.
#pragma once

class TBusyWindow {
  public:
    // Shows the busy cursor at once.
    TBusyWindow();
    // Drops the input made meanwhile, then shows the ordinary cursor again.
    ~TBusyWindow();

    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;

    // Around the modal notice, which works as usual: what the user did before it came up
    // is dropped, so that no key pressed during the wait dismisses it unread, and the
    // ordinary cursor shows while it is up.
    void BeginNotice();
    void EndNotice();
};

// Delivers what the desktop has queued for the application, except input: mouse
// buttons, the wheel, keys, touch and tablet events and the desktop's close requests
// are dropped.
void dropPendingInput();
