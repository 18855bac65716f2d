// The result pane as a search's line sink. Appending to the pane one line at a time
// costs far more than the search itself for long listings, so lines are collected and
// handed to the pane in bulk, possibly from the thread that reads the result.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include "search/search_run.h"

class QPlainTextEdit;

// A line of a batch that the pane shows cut (see pane_cut_lines.h), with its whole text.
struct TCutLine {
    qsizetype offset = 0; // where the cut line starts in its batch's text
    QByteArray utf8;      // the whole line
    qsizetype keptCharacters = 0;
};

// What a search hands the pane, in order.
struct TPaneBatch {
    enum class TKind {
        lines,  // lines to add at the pane's end
        listed, // result lines of a listing, behind its count line
        ahead,  // the server's count line, before the listing's lines
        count,  // the count line, which goes in front of the listing's lines
    };
    TKind kind = TKind::lines;
    QString text;                     // the lines, joined by line breaks; or the count line
    bool failed = false;              // for a count: the result broke off, so its lines go again
    std::vector<TCutLine> cutLines{}; // each a paragraph of its own in text
};

// Where a sink's batches go: into the pane, or across to the thread that owns it.
class TPaneOutlet {
  public:
    virtual ~TPaneOutlet() = default;
    // Gives back a spent buffer for the next batch to fill, or an empty string: a fresh
    // buffer of 8 MB would take its pages anew from the system.
    virtual QString Take(TPaneBatch&& batch) = 0;
    // True once nothing handed on can reach the pane any more.
    virtual bool Closed() const { return false; }
    // True once the user has stopped the search: its listing ends, and its lines go again.
    virtual bool Stopped() const { return false; }
};

// Puts batches into the pane; on the pane's own thread. The lines of a listing go into
// the pane as they arrive, behind the count line where the server counted first, or
// else behind the place held for it, so that the pane takes them while the server still
// sends; the count line then stands in front of them, or, for a result that broke off,
// in their place. The window paints each batch as it comes.
// A pane that outgrows the memory available ends the search as a result that broke off:
// its lines go again and the failure's count line stands in their place.
class TPaneWriter final : public TPaneOutlet {
  public:
    explicit TPaneWriter(QPlainTextEdit& pane) : FPane(pane) {}
    QString Take(TPaneBatch&& batch) override;
    // Once the pane has run out of memory: it takes nothing more.
    bool Closed() const override { return FOutOfMemory; }

  private:
    QString Put(TPaneBatch&& batch);
    void ShowOutOfMemory();

    QPlainTextEdit& FPane;
    // Where the open listing's count line goes: the paragraph before its lines, empty
    // unless the server's count stands there (FCountShown).
    std::optional<int> FCountPosition;
    bool FCountShown = false;
    bool FOutOfMemory = false;
};

class TMemoLineSink final : public TLineSink {
  public:
    // Straight into the pane, on its thread.
    explicit TMemoLineSink(QPlainTextEdit& memo);
    explicit TMemoLineSink(TPaneOutlet& outlet) : FOutlet(outlet) {}
    // Flushes, so that every line written before an error reaches the pane too.
    ~TMemoLineSink() override;

    TMemoLineSink(const TMemoLineSink&) = delete;
    TMemoLineSink& operator=(const TMemoLineSink&) = delete;

    void Add(const std::string& line) override;
    // The listed rows come as they arrive, behind the count where it came first.
    void AddCountAhead(std::int32_t count) override;
    void AddRow(const TResultRow& row, bool advanced) override;
    void AddCount(std::int32_t count) override;
    // Once the pane can take no more, the lines outgrew the memory available, or the user
    // stopped the search.
    bool Stopped() const override { return OutOfSpace() || FOutlet.Stopped(); }
    // For want of memory, its own or the pane's.
    bool OutOfSpace() const override { return FOutOfMemory || FOutlet.Closed(); }
    // Hands the collected lines on to the pane; the search calls it too before each wait
    // on the server.
    void Flush() override;

  private:
    void Collect(std::string_view line, bool listed);
    // A line too long to show whole: collects its start and the cut mark; false when it
    // fits after all (its characters are fewer than its bytes).
    bool CollectCut(std::string_view line);
    void GiveUpForMemory();

    std::optional<TPaneWriter> FOwnWriter;
    TPaneOutlet& FOutlet;
    // Decodes as QString::fromUtf8 does, one line at a time (a byte order mark that
    // opens a line dropped).
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString FPending; // the collected lines, joined by line breaks
    int FPendingLines = 0;
    bool FPendingListed = false;
    std::vector<TCutLine> FPendingCut;
    bool FParagraphEnds = false; // after a cut line, which is a paragraph of its own
    std::string FLine;           // a listed row's line, formatted
    bool FOutOfMemory = false;
};
