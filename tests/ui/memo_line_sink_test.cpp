// The result pane as a search's line sink: long listings read back line by line, a
// listing's count line goes in front of its lines or in their place, and a search's
// lines are no edit that undo takes away.
#include "ui/memo_line_sink.h"

#include <string>
#include <vector>

#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/memory.h"
#include "tests/support/address_space.h"
#include "tests/ui/window_test_support.h"
#include "ui/pane_cut_lines.h"

using windowtest::BoxCloser;
using windowtest::paneLines;

namespace {

using TKind = TPaneBatch::TKind;
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
TPaneBatch lines(const char* utf8) {
    return {TKind::lines, text(utf8), false};
}
TPaneBatch listed(const char* utf8) {
    return {TKind::listed, text(utf8), false};
}
TPaneBatch count(const char* utf8, bool failed = false) {
    return {TKind::count, text(utf8), failed};
}
TPaneBatch ahead(const char* utf8) {
    return {TKind::ahead, text(utf8), false};
}

} // namespace

Q_DECLARE_METATYPE(std::vector<TPaneBatch>)

class MemoLineSinkTest : public windowtest::WindowsFixture {
    Q_OBJECT

  private slots:
    void longListingReadsBackLineByLine() {
        // More lines than one paragraph of the pane holds, in two flushes, after a
        // line the user typed.
        FUi->Memo1->setPlainText("typed");
        QStringList expected{"typed"};
        {
            TMemoLineSink sink(*FUi->Memo1);
            for (int i = 0; i < 150; ++i) {
                const std::string line = "日期：" + std::to_string(i) + " - 机器名：PC";
                sink.Add(line);
                expected.append(QString::fromStdString(line));
                if (i == 99) sink.Flush();
            }
        }
        QCOMPARE(paneLines(FUi->Memo1), expected);

        FUi->Memo1->selectAll();
        FUi->Memo1->copy();
        QCOMPARE(QApplication::clipboard()->text(), expected.join(u'\n'));

        // Shown as one row per line, however the lines share paragraphs.
        QTextDocument* document = FUi->Memo1->document();
        int rows = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            document->documentLayout()->blockBoundingRect(block);
            rows += block.layout()->lineCount();
        }
        QCOMPARE(rows, static_cast<int>(expected.size()));
    }

    // A logged value may hold bytes that are not UTF-8: each line reads back as that
    // line alone decodes, a sequence cut at its end never joined to the next line.
    void linesOfBytesNotUtf8ReadBackEachOnItsOwn() {
        const std::vector<std::string> lines{"cut \xe6\x97",
                                             "\xa5 continues",
                                             "\xef\xbb\xbf"
                                             "byte order mark first",
                                             "lone \x80 byte",
                                             "cut four \xf0\x9f\x98",
                                             "\x80",
                                             "",
                                             "日期：plain"};
        FUi->Memo1->clear();
        QStringList expected;
        {
            TMemoLineSink sink(*FUi->Memo1);
            for (const std::string& line : lines) {
                sink.Add(line);
                expected.append(
                    QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
            }
        }
        QCOMPARE(paneLines(FUi->Memo1), expected);
    }

    void countLineGoesInFrontOfItsListing_data() {
        QTest::addColumn<QString>("before"); // what the pane held
        QTest::addColumn<std::vector<TPaneBatch>>("batches");
        QTest::addColumn<QStringList>("shown");
        const QString typed = text("typed");
        // A listing in two batches, its lines in paragraphs and between them.
        const std::vector<TPaneBatch> listing{lines("连接成功"), listed("a\u2028b"), listed("c"),
                                              count("查询结果：3 条")};
        QTest::newRow("after earlier lines")
            << typed << listing
            << QStringList{typed, text("连接成功"), text("查询结果：3 条"), "a", "b", "c"};
        QTest::newRow("in an empty pane")
            << QString()
            << std::vector<TPaneBatch>{listed("a"), listed("b"), count("查询结果：2 条")}
            << QStringList{text("查询结果：2 条"), "a", "b"};
        QTest::newRow("a result that broke off")
            << typed
            << std::vector<TPaneBatch>{lines("连接成功"), listed("a\u2028b"), listed("c"),
                                       count("查询结果：-1 条", true)}
            << QStringList{typed, text("连接成功"), text("查询结果：-1 条")};
        QTest::newRow("a result that broke off, in an empty pane")
            << QString() << std::vector<TPaneBatch>{listed("a"), count("查询结果：-1 条", true)}
            << QStringList{text("查询结果：-1 条")};
        QTest::newRow("no line listed")
            << typed << std::vector<TPaneBatch>{lines("连接成功"), count("查询结果：0 条")}
            << QStringList{typed, text("连接成功"), text("查询结果：0 条")};
        // The server counted first: its count line stands before the lines come.
        QTest::newRow("the server's count first")
            << typed
            << std::vector<TPaneBatch>{lines("连接成功"), ahead("查询结果：3 条"),
                                       listed("a\u2028b"), listed("c"), count("查询结果：3 条")}
            << QStringList{typed, text("连接成功"), text("查询结果：3 条"), "a", "b", "c"};
        QTest::newRow("the server's count first, in an empty pane")
            << QString()
            << std::vector<TPaneBatch>{ahead("查询结果：2 条"), listed("a"), listed("b"),
                                       count("查询结果：2 条")}
            << QStringList{text("查询结果：2 条"), "a", "b"};
        QTest::newRow("the server's count first, then the result broke off")
            << typed << std::vector<TPaneBatch>{lines("连接成功"), ahead("查询结果：3 条"),
                                                listed("a"),       count("查询结果：-1 条", true),
                                                lines("连接成功"), ahead("查询结果：1 条"),
                                                listed("e"),       count("查询结果：1 条")}
            << QStringList{typed,
                           text("连接成功"),
                           text("查询结果：-1 条"),
                           text("连接成功"),
                           text("查询结果：1 条"),
                           "e"};
        std::vector<TPaneBatch> twice = listing;
        twice.insert(twice.end(), {lines("连接成功"), listed("d"), count("查询结果：-1 条", true),
                                   lines("连接成功"), listed("e"), count("查询结果：1 条")});
        QTest::newRow("one listing after another") << typed << twice
                                                   << QStringList{typed,
                                                                  text("连接成功"),
                                                                  text("查询结果：3 条"),
                                                                  "a",
                                                                  "b",
                                                                  "c",
                                                                  text("连接成功"),
                                                                  text("查询结果：-1 条"),
                                                                  text("连接成功"),
                                                                  text("查询结果：1 条"),
                                                                  "e"};
    }

    void countLineGoesInFrontOfItsListing() {
        QFETCH(QString, before);
        QFETCH(std::vector<TPaneBatch>, batches);
        QFETCH(QStringList, shown);
        FUi->Memo1->setPlainText(before);
        TPaneWriter writer(*FUi->Memo1);
        for (TPaneBatch& batch : batches)
            writer.Take(std::move(batch));
        QCOMPARE(paneLines(FUi->Memo1), shown);
    }

    // A pane taller than its window shows the end of what it holds after a listing, as
    // after lines added at its end, also where a broken one's lines went again.
    void paneShowsItsEndAfterAListing() {
        for (const bool failed : {false, true}) {
            QStringList before;
            for (int i = 0; i < 200; ++i)
                before.append(QString::number(i));
            FUi->Memo1->setPlainText(before.join(u'\n'));
            FUi->Memo1->moveCursor(QTextCursor::End);
            QScrollBar* scroll = FUi->Memo1->verticalScrollBar();
            QVERIFY(scroll->maximum() > 0);
            scroll->setValue(scroll->maximum());
            const int atEndBefore = scroll->maximum();
            TPaneWriter writer(*FUi->Memo1);
            writer.Take(lines("连接成功"));
            QStringList listing;
            for (int i = 0; i < 499; ++i)
                listing.append(QStringLiteral("line %1").arg(i));
            writer.Take({TKind::listed, listing.join(u'\n'), false});
            writer.Take(count(failed ? "查询结果：-1 条" : "查询结果：499 条", failed));
            QCOMPARE(scroll->value(), scroll->maximum());
            // The lines of a broken listing take no room.
            QCOMPARE(scroll->maximum() > atEndBefore + 100, !failed);
        }
    }

    // A search of a few lines asks for no buffer the size of a whole batch (8 MB): with
    // only a few mebibytes of address space to spare, its lines still reach the pane.
    void fewLinesNeedNoBatchSizedBuffer() {
        if (testsupport::UnderAddressSanitizer)
            QSKIP("AddressSanitizer keeps an address space of its own");
        FUi->Memo1->clear();
        TMemoLineSink sink(*FUi->Memo1);
        platform::returnFreedMemory(); // no block an earlier test freed serves the batch
        {
            const testsupport::AddressSpaceSpare spare(4 << 20);
            sink.Add("连接成功");
            sink.Flush();
        }
        QCOMPARE(paneLines(FUi->Memo1), QStringList{text("连接成功")});
    }

    // Lines that cannot be had for want of memory, the first one included, end the
    // listing as a failure: the sink takes nothing more, raises nothing, and its count
    // line stands in the pane.
    void linesWithoutMemoryEndInTheFailure() {
        if (testsupport::UnderAddressSanitizer)
            QSKIP("AddressSanitizer keeps an address space of its own");
        FUi->Memo1->setPlainText(QStringLiteral("typed"));
        TMemoLineSink sink(*FUi->Memo1);
        const std::string line(1 << 20, 'x');
        platform::returnFreedMemory();
        {
            const testsupport::AddressSpaceSpare spare(0);
            sink.Add(line);
        }
        QVERIFY(sink.Stopped());
        sink.AddCount(-1);
        QCOMPARE(paneLines(FUi->Memo1), (QStringList{text("typed"), text("查询结果：-1 条")}));
    }

    // A line is cut only beyond MaxShownLineCharacters characters (not bytes), never
    // inside a surrogate pair, and the lines around it read back as they were.
    void longLineCutOnlyBeyondTheLimit() {
        const std::string ascii(MaxShownLineCharacters, 'a');
        std::string cjk;
        for (qsizetype i = 0; i < MaxShownLineCharacters; ++i)
            cjk += "网";
        const std::string pairAtTheEdge = std::string(MaxShownLineCharacters - 1, 'b') + "😀c";
        const std::vector<std::pair<std::string, QString>> cases{
            {ascii, QString::fromStdString(ascii)},
            {cjk, QString::fromStdString(cjk)},
            {ascii + "z", QString::fromStdString(ascii) + cutMark(MaxShownLineCharacters + 1)},
            {pairAtTheEdge, QString(MaxShownLineCharacters - 1, u'b') +
                                cutMark(static_cast<qsizetype>(pairAtTheEdge.size()))},
        };
        for (const auto& [line, shown] : cases) {
            FUi->Memo1->clear();
            {
                TMemoLineSink sink(*FUi->Memo1);
                sink.Add("before");
                sink.Add(line);
                sink.Add("after");
            }
            QCOMPARE(paneLines(FUi->Memo1), (QStringList{"before", shown, "after"}));
            FUi->Memo1->selectAll();
            QCOMPARE(selectedPaneText(*FUi->Memo1),
                     QString::fromUtf8("before\n" + line + "\nafter"));
        }
    }

    // Only 清除结果 empties the pane: neither Ctrl+Z nor the context menu's undo takes a
    // search's lines away, while what the user types stays undoable.
    void searchLinesCannotBeUndone() {
        windowtest::hideClientLibrary();
        FUi->Edit1->setText("localhost");
        BoxCloser closer;
        QTest::mouseClick(FUi->Button3, Qt::LeftButton);
        QTest::mouseClick(FUi->Button3, Qt::LeftButton);
        const QStringList lines{"连接失败", "查询结果：-1 条", "原因：connect:",
                                "连接失败", "查询结果：-1 条", "原因：connect:"};
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1), lines);

        FUi->Memo1->setFocus();
        QTest::keyClick(FUi->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(FUi->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1), lines);
        std::unique_ptr<QMenu> menu(FUi->Memo1->createStandardContextMenu());
        for (const char* name : {"edit-undo", "edit-redo"}) {
            auto* action = menu->findChild<QAction*>(name);
            QVERIFY2(action != nullptr, name);
            QVERIFY2(!action->isEnabled(), name);
            action->trigger();
        }
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1), lines);

        FUi->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(FUi->Memo1, "xy");
        QVERIFY(paneLines(FUi->Memo1).last().endsWith(QStringLiteral("directory)xy")));
        QTest::keyClick(FUi->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1), lines);
        QTest::keyClick(FUi->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1), lines);
        QVERIFY(closer.shown.isEmpty());
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<MemoLineSinkTest>(argc, argv);
}

#include "memo_line_sink_test.moc"
