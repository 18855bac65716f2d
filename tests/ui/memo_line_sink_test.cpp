// The result pane as a search's line sink: long listings read back line by line, and
// a search's lines are no edit that undo takes away.
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include "ui/memo_line_sink.h"

#include "tests/ui/window_test_support.h"

using windowtest::paneLines;
using windowtest::TBoxCloser;

class MemoLineSinkTest : public QObject {
    Q_OBJECT

    windowtest::TWindows windows;
    TForm1* form = nullptr;
    TForm2* about = nullptr;
    windowtest::TForm1Controls* ui = nullptr;
    windowtest::TForm2Controls* aboutUi = nullptr;

private slots:
    void init() {
        QVERIFY(windows.open());
        form = windows.form.get();
        about = windows.about.get();
        ui = windows.ui.get();
        aboutUi = windows.aboutUi.get();
    }

    void cleanup() { windows.close(); }

    void longListingReadsBackLineByLine() {
        // More lines than one paragraph of the pane holds, in two flushes, after a
        // line the user typed.
        ui->Memo1->setPlainText("typed");
        QStringList expected{"typed"};
        {
            TMemoLineSink sink(*ui->Memo1);
            for (int i = 0; i < 150; ++i) {
                const std::string line = "日期：" + std::to_string(i) + " - 机器名：PC";
                sink.Add(line);
                expected.append(QString::fromStdString(line));
                if (i == 99) sink.Flush();
            }
        }
        QCOMPARE(paneLines(ui->Memo1), expected);

        ui->Memo1->selectAll();
        ui->Memo1->copy();
        QCOMPARE(QApplication::clipboard()->text(), expected.join(u'\n'));

        // Shown as one row per line, however the lines share paragraphs.
        QTextDocument* document = ui->Memo1->document();
        int rows = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            document->documentLayout()->blockBoundingRect(block);
            rows += block.layout()->lineCount();
        }
        QCOMPARE(rows, static_cast<int>(expected.size()));
    }

    // Only 清除结果 empties the pane: neither Ctrl+Z nor the context menu's undo takes a
    // search's lines away, while what the user types stays undoable.
    void searchLinesCannotBeUndone() {
        windowtest::hideClientLibrary();
        ui->Edit1->setText("localhost");
        TBoxCloser closer;
        QTest::mouseClick(ui->Button3, Qt::LeftButton);
        QTest::mouseClick(ui->Button3, Qt::LeftButton);
        const QStringList lines{"连接失败", "查询结果：-1 条", "连接失败", "查询结果：-1 条"};
        QCOMPARE(paneLines(ui->Memo1), lines);

        ui->Memo1->setFocus();
        QTest::keyClick(ui->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(ui->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneLines(ui->Memo1), lines);
        std::unique_ptr<QMenu> menu(ui->Memo1->createStandardContextMenu());
        for (const char* name : {"edit-undo", "edit-redo"}) {
            auto* action = menu->findChild<QAction*>(name);
            QVERIFY2(action != nullptr, name);
            QVERIFY2(!action->isEnabled(), name);
            action->trigger();
        }
        QCOMPARE(paneLines(ui->Memo1), lines);

        ui->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(ui->Memo1, "xy");
        QCOMPARE(paneLines(ui->Memo1).last(), QString::fromUtf8("查询结果：-1 条xy"));
        QTest::keyClick(ui->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneLines(ui->Memo1), lines);
        QTest::keyClick(ui->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneLines(ui->Memo1), lines);
        QVERIFY(closer.shown.isEmpty());
    }
};

int main(int argc, char** argv) { return windowtest::runWindowTest<MemoLineSinkTest>(argc, argv); }

#include "memo_line_sink_test.moc"
