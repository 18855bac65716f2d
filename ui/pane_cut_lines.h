// Lines too long for the result pane: the pane shows a cut line's start and a mark, and
// keeps the whole line for the pane's copy.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextBlockUserData>

#include <utility>

class QPlainTextEdit;

// Laying out one line costs the pane time in proportion to its length, again at every
// paint that shows it; beyond this many characters (UTF-16 code units) a line is cut.
inline constexpr qsizetype MaxShownLineCharacters = 1 << 16;

// The mark that ends a cut line's shown start: "… [截断：整行 20,971,520 字节]", the
// whole line's length in bytes of UTF-8.
QString cutMark(qsizetype wholeBytes);

// A cut line's whole text, held by its paragraph of the pane (a cut line is a paragraph
// of its own).
class TWholeLine final : public QTextBlockUserData {
  public:
    TWholeLine(QByteArray utf8, qsizetype shownCharacters, qsizetype keptCharacters)
        : FUtf8(std::move(utf8)), FShownCharacters(shownCharacters),
          FKeptCharacters(keptCharacters) {}
    const QByteArray& Utf8() const { return FUtf8; }
    // The shown line: its first KeptCharacters characters, then the mark.
    qsizetype ShownCharacters() const { return FShownCharacters; }
    qsizetype KeptCharacters() const { return FKeptCharacters; }

  private:
    QByteArray FUtf8;
    qsizetype FShownCharacters;
    qsizetype FKeptCharacters;
};

// The pane's Ctrl+C, Ctrl+X and its context menu's Copy and Cut give the whole text of
// each cut line that the selection takes in up to its mark; the rest as Qt gives it.
void copyCutLinesWhole(QPlainTextEdit& pane);

// The pane's selected text as its copy gives it.
QString selectedPaneText(const QPlainTextEdit& pane);
