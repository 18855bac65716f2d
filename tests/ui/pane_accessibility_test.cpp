// What the result pane tells a screen reader when it holds more than one text call may
// carry: at most MaxAccessibleTextCharacters characters a call, offsets and the count
// of the whole text, the lines past the limit still readable; ranges and offsets outside
// the text answered cleanly, without a warning from Qt; name and role as before.
#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <climits>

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
        // Qt's text cursor warns of every position outside the text it is handed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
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

    // A range is the part of it within the text: a negative start is the start, a
    // negative end or one past the text is its end.
    void rangesOutsideTheTextAreCut_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("expectedStart"); // -1: from the end of the text
        QTest::addColumn<int>("expectedLength");
        const int count = 3 * LineLength + 2;
        QTest::newRow("whole, -1 for the end") << 0 << -1 << 0 << count;
        QTest::newRow("negative start") << -5 << 10 << 0 << 10;
        QTest::newRow("end past the text") << 1 << INT_MAX << 1 << count - 1;
        QTest::newRow("the last characters and past") << count - 3 << count + 100 << count - 3 << 3;
        QTest::newRow("the widest range") << INT_MIN << INT_MAX << 0 << count;
        QTest::newRow("another negative end") << 5 << -5 << 5 << count - 5;
        QTest::newRow("reversed") << 10 << 5 << 0 << 0;
        QTest::newRow("past the text") << count + 5 << count + 10 << 0 << 0;
        QTest::newRow("reversed past the text") << INT_MAX << INT_MIN << 0 << 0;
    }

    void rangesOutsideTheTextAreCut() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, expectedStart);
        QFETCH(int, expectedLength);
        fill(3);
        const QString whole = FPaneText->text(0, FPaneText->characterCount());
        QCOMPARE(whole.size(), 3 * LineLength + 2);
        QCOMPARE(FPaneText->text(start, end), whole.mid(expectedStart, expectedLength));
    }

    // An offset outside the text has no text, no boundary and no rectangle; the first
    // character is the first character, a Chinese one as a search's first line has it.
    void offsetsOutsideTheTextHaveNoText() {
        TMemoLineSink(*FWindows.ui->Memo1).Add("连接成功");
        const int count = FPaneText->characterCount();
        int start = 0, end = 0;
        for (int offset : {-1, -100, count + 1, INT_MAX, INT_MIN}) {
            for (auto boundary :
                 {QAccessible::CharBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
                QCOMPARE(FPaneText->textAtOffset(offset, boundary, &start, &end), QString());
                QCOMPARE(start, -1);
                QCOMPARE(end, -1);
                QCOMPARE(FPaneText->textBeforeOffset(offset, boundary, &start, &end), QString());
                QCOMPARE(FPaneText->textAfterOffset(offset, boundary, &start, &end), QString());
            }
            QCOMPARE(FPaneText->characterRect(offset), QRect());
            FPaneText->setCursorPosition(offset);
            FPaneText->setSelection(0, offset, offset);
            FPaneText->scrollToSubstring(offset, offset);
        }
        QCOMPARE(FPaneText->characterRect(count), QRect());
        QCOMPARE(FPaneText->textAtOffset(0, QAccessible::CharBoundary, &start, &end),
                 QStringLiteral("连"));
        QCOMPARE(start, 0);
        QCOMPARE(end, 1);
    }

    // A range's extents are the union of its characters' rectangles, asked one after
    // another: past the limit the run adds nothing, and a new run starts afresh.
    void aRunOfCharacterRectanglesEndsAtTheLimit() {
        fill(MaxAccessibleTextCharacters / LineLength + 1000);
        FWindows.ui->Memo1->moveCursor(QTextCursor::End); // the last line on screen
        const int last = FPaneText->characterCount() - 5;
        QVERIFY(!FPaneText->characterRect(last).isEmpty());
        QRect extents;
        for (int offset = 0; offset <= last; ++offset)
            extents |= FPaneText->characterRect(offset);
        QVERIFY(!extents.isEmpty());
        QCOMPARE(FPaneText->characterRect(last + 1), QRect());
        QVERIFY(!FPaneText->characterRect(last).isEmpty()); // a new run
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
