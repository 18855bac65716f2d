// A triple-click in the result pane selects the one line under the pointer, wherever
// the line stands among the many that share one of the pane's paragraphs, and a drag
// after it extends the selection by whole lines.
#include <string>

#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include "tests/ui/window_test_support.h"
#include "ui/memo_line_sink.h"

namespace {

QString lineText(int number) {
    return QStringLiteral("日期：%1 - 机器名：PC-%1").arg(number);
}

} // namespace

class PaneTripleClickTest : public windowtest::WindowsFixture {
    Q_OBJECT

    // The pane as a search fills it, with more lines than one of its paragraphs holds.
    static constexpr int LineCount = 150;

    void fillPane() {
        {
            TMemoLineSink sink(*FUi->Memo1);
            for (int i = 0; i < LineCount; ++i)
                sink.Add(lineText(i).toStdString());
        }
        QCOMPARE(FUi->Memo1->document()->lineCount(), LineCount);
        // The lines do share paragraphs, or there would be nothing to show here.
        QVERIFY(FUi->Memo1->document()->blockCount() < LineCount);
    }

    // The middle of a line's text, in the viewport, scrolled into view.
    QPoint pointOnLine(int number) {
        QPlainTextEdit* pane = FUi->Memo1;
        QTextCursor cursor(pane->document());
        cursor.setPosition(static_cast<int>(lineStart(number)) + 3);
        pane->setTextCursor(cursor);
        pane->ensureCursorVisible();
        pane->horizontalScrollBar()->setValue(0);
        return pane->cursorRect(cursor).center();
    }

    qsizetype lineStart(int number) const {
        const QString text = FUi->Memo1->toPlainText();
        qsizetype start = 0;
        for (int i = 0; i < number; ++i)
            start = text.indexOf(u'\n', start) + 1;
        return start;
    }

    void tripleClick(QPoint point) {
        QWidget* viewport = FUi->Memo1->viewport();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    }

    QString selected() const { return FUi->Memo1->textCursor().selection().toPlainText(); }

  private slots:
    void tripleClickSelectsTheLineUnderThePointer_data() {
        QTest::addColumn<int>("line");
        QTest::newRow("first line of the pane") << 0;
        QTest::newRow("within a paragraph") << 5;
        QTest::newRow("last line of a paragraph") << 63;
        QTest::newRow("first line of the next paragraph") << 64;
        QTest::newRow("last line of the pane") << LineCount - 1;
    }
    void tripleClickSelectsTheLineUnderThePointer() {
        QFETCH(int, line);
        fillPane();
        tripleClick(pointOnLine(line));
        // With its line end, as a triple-click takes a paragraph with its end; the last
        // line has none.
        const QString end = line == LineCount - 1 ? QString() : QStringLiteral("\n");
        QCOMPARE(selected(), lineText(line) + end);
        FUi->Memo1->copy();
        QCOMPARE(QApplication::clipboard()->text(), lineText(line) + end);
    }

    void dragAfterTripleClickExtendsByLines() {
        fillPane();
        QWidget* viewport = FUi->Memo1->viewport();
        const QPoint from = pointOnLine(10);
        const int lineHeight = FUi->Memo1->fontMetrics().lineSpacing();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, from);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // QTest's move carries no button: the drag's move is sent as the desktop sends it.
        const QPoint down = from + QPoint(0, 2 * lineHeight);
        QMouseEvent move(QEvent::MouseMove, down, viewport->mapToGlobal(down), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(selected(),
                 QStringList({lineText(10), lineText(11), lineText(12), ""}).join('\n'));
        const QPoint up = from - QPoint(0, lineHeight);
        QMouseEvent back(QEvent::MouseMove, up, viewport->mapToGlobal(up), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &back);
        QCOMPARE(selected(), QStringList({lineText(9), lineText(10), ""}).join('\n'));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, up);
        QCOMPARE(selected(), QStringList({lineText(9), lineText(10), ""}).join('\n'));
    }

    void doubleClickStillSelectsAWord() {
        fillPane();
        QTest::mouseDClick(FUi->Memo1->viewport(), Qt::LeftButton, {}, pointOnLine(5));
        QVERIFY2(!selected().isEmpty() && !selected().contains(u'\n'), qPrintable(selected()));
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<PaneTripleClickTest>(argc, argv);
}

#include "pane_triple_click_test.moc"
