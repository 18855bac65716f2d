#include "pane_search.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "ui/memo_line_sink.h"

namespace {

struct TNotice {
    std::string text;
};
using TPaneItem = std::variant<TPaneBatch, TNotice>;

// Between the thread that reads the result and the window's thread. At most a few
// batches wait, so that a pane slower than the server holds back the reading instead of
// the memory filling with lines; the buffers the pane has spent come back for reuse.
class TPaneChannel final : public TPaneOutlet {
  public:
    // The reading thread's side.
    QString Take(TPaneBatch&& batch) override {
        std::unique_lock lock(FMutex);
        FRoom.wait(lock, [this] { return FItems.size() < MaxWaiting || FClosed; });
        if (!FClosed) {
            FItems.emplace_back(std::move(batch));
            FArrived.notify_one();
        }
        if (FSpent.empty()) return {};
        QString spent = std::move(FSpent.back());
        FSpent.pop_back();
        return spent;
    }
    bool Closed() const override { return FClosed; }
    // Returns once the window's thread has shown the notice and it has been dismissed.
    void Notify(const std::string& text) {
        std::unique_lock lock(FMutex);
        if (FClosed) return;
        FItems.emplace_back(TNotice{text});
        FArrived.notify_one();
        FNoticeUp = true;
        FRoom.wait(lock, [this] { return !FNoticeUp || FClosed; });
    }
    void Finish() {
        const std::lock_guard lock(FMutex);
        FFinished = true;
        FArrived.notify_one();
    }

    // The window's thread's side: the next item, or none once the search has finished.
    std::optional<TPaneItem> Next() {
        std::unique_lock lock(FMutex);
        FArrived.wait(lock, [this] { return !FItems.empty() || FFinished; });
        if (FItems.empty()) return std::nullopt;
        TPaneItem item = std::move(FItems.front());
        FItems.pop_front();
        FRoom.notify_one();
        return item;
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

  private:
    static constexpr std::size_t MaxWaiting = 2;
    std::mutex FMutex;
    std::condition_variable FArrived; // an item for the window's thread, or the end
    std::condition_variable FRoom;    // room for a batch, a notice shown, or closed
    std::deque<TPaneItem> FItems;
    std::vector<QString> FSpent;
    bool FNoticeUp = false;
    std::atomic<bool> FClosed = false;
    bool FFinished = false;
};

// RunSearch into sink; showNotice shows the notice where the pane's thread can.
TSearchOutcome searchInto(TMemoLineSink& sink, const TSearchRequest& request,
                          const TConnectionOptions& options, const TNotify& showNotice,
                          const TSessionDiagnostics& diagnostics) {
    return RunSearch(
        request, options, sink,
        [&](const std::string& text) {
            sink.Flush(); // the lines before the notice are in the pane while it is up
            showNotice(text);
        },
        diagnostics);
}

} // namespace

TSearchOutcome runPaneSearch(const TSearchRequest& request, const TConnectionOptions& options,
                             QPlainTextEdit& pane, const TNotify& notify,
                             const TSessionDiagnostics& diagnostics) {
    TPaneChannel channel;
    TSearchOutcome outcome;
    std::exception_ptr searchError;
    auto search = [&] {
        try {
            TMemoLineSink sink(channel);
            outcome = searchInto(
                sink, request, options, [&](const std::string& text) { channel.Notify(text); },
                diagnostics);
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
        return searchInto(sink, request, options, notify, diagnostics);
    }

    TPaneWriter writer(pane);
    std::exception_ptr paneError;
    while (std::optional<TPaneItem> item = channel.Next()) {
        if (paneError) {
            continue; // drained, so that the reading thread can end
        }
        try {
            if (auto* batch = std::get_if<TPaneBatch>(&*item)) {
                channel.Recycle(writer.Take(std::move(*batch)));
                if (writer.Closed()) channel.Close(); // out of memory: the reading stops
            } else {
                notify(std::get<TNotice>(*item).text);
                channel.NoticeShown();
            }
        } catch (...) {
            paneError = std::current_exception();
            channel.Close();
        }
    }
    reader.join();
    if (writer.Closed()) outcome.failedStep = TSearchStep::memory; // its count line too
    if (paneError) std::rethrow_exception(paneError);
    if (searchError) std::rethrow_exception(searchError);
    return outcome;
}
