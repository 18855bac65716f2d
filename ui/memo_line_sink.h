// The result pane as a search's line sink. Appending to the pane one line at a time
// costs far more than the search itself for long listings, so lines are collected and
// inserted in bulk.
#pragma once

#include <QString>
#include <QStringDecoder>

#include "search/search_run.h"

class QPlainTextEdit;

class TMemoLineSink final : public TLineSink {
  public:
    explicit TMemoLineSink(QPlainTextEdit& memo) : FMemo(memo) {}
    // Flushes, so that every line written before an error reaches the pane too.
    ~TMemoLineSink() override;

    TMemoLineSink(const TMemoLineSink&) = delete;
    TMemoLineSink& operator=(const TMemoLineSink&) = delete;

    void Add(const std::string& line) override;
    // Puts the collected lines into the pane, after whatever it already holds; the search
    // calls it too before each wait on the server.
    void Flush() override;

  private:
    QPlainTextEdit& FMemo;
    // Decodes as QString::fromUtf8 does, one line at a time (a byte order mark that
    // opens a line dropped).
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString FPending; // the collected lines, joined by line breaks
    int FPendingLines = 0;
};
