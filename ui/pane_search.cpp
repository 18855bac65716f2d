#include "pane_search.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "ui/memo_line_sink.h"

namespace {

struct TNotice {
    std::string text;
};
using TPaneItem = std::variant<TPaneBatch, TNotice>;

} // namespace

// Between the thread that reads the result and the window's thread. At most a few
// batches wait, so that a pane slower than the server holds back the reading instead of
// the memory filling with lines; the buffers the pane has spent come back for reuse.
// The reading thread wakes the window's thread by an event, only when it has nothing
// left to do, so that the waking costs nothing per line. At most one wake waits in the
// window's queue, behind every other event posted to it: each turn of its loop puts one
// batch into the pane, and what came meanwhile (a ping, a paint) goes before the next.
class TPaneChannel final : public TPaneOutlet {
  public:
    explicit TPaneChannel(const TSessionStop& stop) : FStop(stop) {}
    // Before the reading starts: whom the wake events go to.
    void WakeTo(QObject& window) { FWindow = &window; }

    // The reading thread's side.
    QString Take(TPaneBatch&& batch) override {
        std::unique_lock lock(FMutex);
        // A stopped listing's lines go again anyway.
        const bool dropped = batch.kind == TPaneBatch::TKind::listed && FStop.Stopped();
        if (!dropped) {
            FRoom.wait(lock,
                       [this] { return FItems.size() < MaxWaiting || FClosed || FStop.Stopped(); });
        }
        if (!FClosed && !dropped) {
            FItems.emplace_back(std::move(batch));
            Wake();
        }
        if (dropped) {
            batch.text.resize(0);
            return std::move(batch.text);
        }
        if (FSpent.empty()) return {};
        QString spent = std::move(FSpent.back());
        FSpent.pop_back();
        return spent;
    }
    bool Closed() const override { return FClosed; }
    bool Stopped() const override { return FStop.Stopped(); }
    // Returns once the window's thread has shown the notice and it has been dismissed.
    void Notify(const std::string& text) {
        std::unique_lock lock(FMutex);
        if (FClosed) return;
        FItems.emplace_back(TNotice{text});
        Wake();
        FNoticeUp = true;
        FRoom.wait(lock, [this] { return !FNoticeUp || FClosed; });
    }
    void Finish() {
        const std::lock_guard lock(FMutex);
        FFinished = true;
        Wake();
    }

    // The window's thread's side: the next item, if one waits.
    std::optional<TPaneItem> Next() {
        const std::lock_guard lock(FMutex);
        if (FItems.empty()) return std::nullopt;
        TPaneItem item = std::move(FItems.front());
        FItems.pop_front();
        FRoom.notify_one();
        return item;
    }
    // As the wake event arrives: the next one may be posted.
    void WakeReceived() {
        const std::lock_guard lock(FMutex);
        FWakeSent = false;
    }
    // After a batch: the rest on a later turn of the loop.
    void WakeAgain() {
        const std::lock_guard lock(FMutex);
        Wake();
    }
    // No wake waits in the window's queue: one was lost, or none is due.
    bool WakeLost() {
        const std::lock_guard lock(FMutex);
        return !FWakeSent;
    }
    // Nothing waits, and the reading thread is done.
    bool Finished() {
        const std::lock_guard lock(FMutex);
        return FFinished && FItems.empty();
    }
    void NoticeShown() {
        const std::lock_guard lock(FMutex);
        FNoticeUp = false;
        FRoom.notify_one();
    }
    void Recycle(QString&& buffer) {
        if (buffer.capacity() == 0) return;
        const std::lock_guard lock(FMutex);
        if (FSpent.size() < MaxWaiting) FSpent.push_back(std::move(buffer));
    }
    // The pane can take nothing more: the reading stops, and nothing waits for it.
    void Close() {
        const std::lock_guard lock(FMutex);
        FClosed = true;
        FRoom.notify_all();
    }
    // After the stop: the listed lines still waiting need not go into the pane first.
    void DropListing() {
        const std::lock_guard lock(FMutex);
        std::erase_if(FItems, [](const TPaneItem& item) {
            const auto* batch = std::get_if<TPaneBatch>(&item);
            return batch != nullptr && batch->kind == TPaneBatch::TKind::listed;
        });
        FRoom.notify_all();
    }

    // The event that wakes the window's thread.
    static QEvent::Type WakeEvent() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

  private:
    // Under FMutex. A wake that cannot be had (no memory for the event) is made up for
    // by the window's own check every few milliseconds (see TPaneSearch::Run). Wakes
    // that piled up would each put a batch into the pane in one pass over the queue,
    // ahead of what was posted after them; a low priority puts the one wake behind the
    // events posted while a batch went in.
    void Wake() {
        if (std::exchange(FWakeSent, true)) return;
        try {
            QCoreApplication::postEvent(FWindow, new QEvent(WakeEvent()), Qt::LowEventPriority);
        } catch (const std::bad_alloc&) {
            FWakeSent = false;
        }
    }

    static constexpr std::size_t MaxWaiting = 2;
    QObject* FWindow = nullptr;
    const TSessionStop& FStop;
    std::mutex FMutex;
    std::condition_variable FRoom; // room for a batch, a notice shown, closed or stopped
    std::deque<TPaneItem> FItems;
    std::vector<QString> FSpent;
    bool FNoticeUp = false;
    std::atomic<bool> FClosed = false;
    bool FFinished = false;
    bool FWakeSent = false;
};

namespace {

// RunSearch into sink; showNotice shows the notice where the pane's thread can.
TSearchOutcome searchInto(TMemoLineSink& sink, const TSearchRequest& request,
                          const TConnectionOptions& options, const TNotify& showNotice,
                          const TSessionDiagnostics& diagnostics, TSessionStop* stop) {
    return RunSearch(
        request, options, sink,
        [&](const std::string& text) {
            sink.Flush(); // the lines before the notice are in the pane while it is up
            showNotice(text);
        },
        diagnostics, stop);
}

// On the window's thread: takes what the reading thread sends, one item per turn of the
// event loop, so that painting and the desktop's pings come between two batches.
class TPaneFeeder final : public QObject {
  public:
    TPaneFeeder(TPaneChannel& channel, QPlainTextEdit& pane, const TNotify& notify,
                QEventLoop& loop)
        : FChannel(channel), FWriter(pane), FNotify(notify), FLoop(loop) {}

    bool event(QEvent* event) override {
        if (event->type() != TPaneChannel::WakeEvent()) return QObject::event(event);
        FChannel.WakeReceived();
        Feed();
        return true;
    }
    // Also from the window's timer, should a wake have been lost.
    void Feed() {
        if (FFeeding) return; // a notice is up: its own loop runs this
        FFeeding = true;
        if (std::optional<TPaneItem> item = FChannel.Next()) {
            Put(std::move(*item));
            FChannel.WakeAgain();
        } else if (FChannel.Finished()) {
            FLoop.quit();
        }
        FFeeding = false;
    }
    bool Closed() const { return FWriter.Closed(); }
    std::exception_ptr Error() const { return FError; }

  private:
    void Put(TPaneItem&& item) {
        if (FError) return; // drained, so that the reading thread can end
        try {
            if (auto* batch = std::get_if<TPaneBatch>(&item)) {
                FChannel.Recycle(FWriter.Take(std::move(*batch)));
                if (FWriter.Closed()) FChannel.Close(); // out of memory: the reading stops
            } else {
                FNotify(std::get<TNotice>(item).text);
                FChannel.NoticeShown();
            }
        } catch (...) {
            FError = std::current_exception();
            FChannel.Close();
        }
    }

    TPaneChannel& FChannel;
    TPaneWriter FWriter;
    const TNotify& FNotify;
    QEventLoop& FLoop;
    bool FFeeding = false;
    std::exception_ptr FError;
};

} // namespace

TSearchOutcome TPaneSearch::Run(const TSearchRequest& request, const TConnectionOptions& options,
                                QPlainTextEdit& pane, const TNotify& notify,
                                const TSessionDiagnostics& diagnostics) {
    QEventLoop loop;
    TPaneChannel channel(FStop);
    TPaneFeeder feeder(channel, pane, notify, loop);
    channel.WakeTo(feeder);
    // Makes up for a wake that found no memory for its event.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &feeder, [&channel, &feeder] {
        if (channel.WakeLost()) feeder.Feed();
    });
    check.start(50);

    TSearchOutcome outcome;
    std::exception_ptr searchError;
    auto search = [&] {
        try {
            TMemoLineSink sink(channel);
            outcome = searchInto(
                sink, request, options, [&](const std::string& text) { channel.Notify(text); },
                diagnostics, &FStop);
        } catch (...) {
            searchError = std::current_exception();
        }
        channel.Finish();
    };
    std::thread reader;
    try {
        reader = std::thread(search);
    } catch (const std::system_error&) {
        TMemoLineSink sink(pane);
        return searchInto(sink, request, options, notify, diagnostics, &FStop);
    }
    FChannel.store(&channel);
    loop.exec();
    FChannel.store(nullptr);
    reader.join();

    if (feeder.Closed()) outcome.failedStep = TSearchStep::memory; // its count line too
    if (feeder.Error()) std::rethrow_exception(feeder.Error());
    if (searchError) std::rethrow_exception(searchError);
    return outcome;
}

void TPaneSearch::Stop() {
    FStop.Stop();
    if (TPaneChannel* channel = FChannel.load()) channel->DropListing();
}

TSearchOutcome runPaneSearch(const TSearchRequest& request, const TConnectionOptions& options,
                             QPlainTextEdit& pane, const TNotify& notify,
                             const TSessionDiagnostics& diagnostics) {
    TPaneSearch search;
    return search.Run(request, options, pane, notify, diagnostics);
}
