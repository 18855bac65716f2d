// What the result pane tells a screen reader when it holds more than one text call may
// carry: at most MaxAccessibleTextCharacters characters a call, offsets and the count
// of the whole text, the lines past the limit still readable; name and role as before.
#include <QAccessible>
#include <QTest>

#include "tests/ui/window_test_support.h"
#include "ui/accessibility.h"
#include "ui/memo_line_sink.h"

class PaneAccessibilityTest : public QObject {
    Q_OBJECT

    windowtest::Windows FWindows;
    QAccessibleTextInterface* FPaneText = nullptr;

    // Fills the pane as a search does, with numbered lines of 25 characters and a last
    // line whose last character is a surrogate pair.
    static constexpr int LineLength = 26; // with its line break

    void fill(int lines) {
        TMemoLineSink sink(*FWindows.ui->Memo1);
        char line[32];
        for (int i = 0; i < lines; ++i) {
            std::snprintf(line, sizeof line, "line %08d of the pane", i);
            sink.Add(line);
        }
        sink.Add("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 code units
    }

  private slots:
    void init() {
        QVERIFY(FWindows.open());
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(FWindows.ui->Memo1);
        QVERIFY(pane != nullptr);
        FPaneText = pane->textInterface();
        QVERIFY(FPaneText != nullptr);
    }

    void cleanup() { FWindows.close(); }

    void oneCallCarriesAtMostTheLimit() {
        const int lines = MaxAccessibleTextCharacters / LineLength + 1000; // past the limit
        fill(lines);
        const int count = FPaneText->characterCount();
        QCOMPARE(count, lines * LineLength + 2);
        const QString whole = FPaneText->text(0, count);
        QCOMPARE(whole.size(), MaxAccessibleTextCharacters);
        QVERIFY(whole.startsWith("line 00000000 of the pane"));
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(FWindows.ui->Memo1);
        QCOMPARE(pane->text(QAccessible::Value), whole);

        // The text past the limit is there, range by range and line by line.
        QCOMPARE(FPaneText->text(count - 2, count), QString::fromUtf8("\xF0\x9F\x98\x80"));
        int start = -1, end = -1;
        const int offset = (lines - 1) * LineLength + 3;
        const QString last =
            FPaneText->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QVERIFY2(last.startsWith(QString::asprintf("line %08d of the pane", lines - 1)),
                 qPrintable(last));
        QCOMPARE(start, (lines - 1) * LineLength);

        // A whole-text boundary is cut as well, and never inside a surrogate pair.
        const QString all = FPaneText->textAtOffset(0, QAccessible::NoBoundary, &start, &end);
        QVERIFY(all.size() <= MaxAccessibleTextCharacters);
        QCOMPARE(end - start, static_cast<int>(all.size()));
        const QString tail = FPaneText->text(count - MaxAccessibleTextCharacters - 1, count);
        QCOMPARE(tail.size(), MaxAccessibleTextCharacters - 1);
        QVERIFY(!tail.back().isHighSurrogate());
    }

    void aShortPaneIsGivenWhole() {
        fill(3);
        const QString expected =
            QStringLiteral("line 00000000 of the pane\u2028line 00000001 of the pane\u2028"
                           "line 00000002 of the pane\u2028") +
            QString::fromUtf8("\xF0\x9F\x98\x80");
        QCOMPARE(FPaneText->text(0, FPaneText->characterCount()), expected);
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<PaneAccessibilityTest>(argc, argv);
}

#include "pane_accessibility_test.moc"
