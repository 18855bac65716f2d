// A value as large as the server's packet limit lets through, searched through the
// window against a server of the test's own: its line shows cut, with the mark, and the
// pane's copy gives the whole line.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTextBlock>

#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/recording.h"
#include "tests/ui/window_test_support.h"
#include "ui/pane_cut_lines.h"

using windowtest::paneLines;

namespace {

constexpr int ValueBytes = 20 << 20;

class TCollectedLines final : public TLineListing {
  public:
    void Add(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

} // namespace

class HugeValueWindowTest : public windowtest::WindowsFixture {
    Q_OBJECT

    std::unique_ptr<reliability::PrivateServer> FServer;
    QString FWholeLine; // the huge row's line as the search writes it

    void searchTheHugeRow() {
        FUi->Edit1->setText("localhost");
        FUi->Edit2->setText("orv");
        FUi->Edit3->setText("navlook-test");
        for (QLineEdit* filter : {FUi->Edit5, FUi->Edit7})
            filter->clear();
        FUi->Edit6->setText("HUGE");
        QTest::mouseClick(FUi->Button3, Qt::LeftButton);
    }

    // Selects the pane's characters from..to of its third line, the huge row's.
    void selectInHugeLine(int from, int to) {
        const QTextBlock block = FUi->Memo1->document()->findBlockByNumber(2);
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + from);
        cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
        FUi->Memo1->setTextCursor(cursor);
    }

  private slots:
    void initTestCase() {
        FServer = std::make_unique<reliability::PrivateServer>("window-huge-value",
                                                               "--max-allowed-packet=64M");
        // The row that the real window's test under X searches too.
        const char* source = std::getenv("NAVLOOK_SOURCE_DIR");
        QVERIFY2(source != nullptr, "NAVLOOK_SOURCE_DIR is not set: run the suite through ctest");
        std::ifstream hugeRow(std::string(source) + "/tests/ui/huge_value.sql");
        QVERIFY(hugeRow.good());
        FServer->sql(std::string(std::istreambuf_iterator<char>(hugeRow), {}));
        reliability::pointClientAt(FServer->socket());
        TCollectedLines sink;
        TSearchRequest request = reliability::localRequest();
        request.NameFilter = "HUGE";
        RunSearch(request, sink, [](const std::string&) {});
        QCOMPARE(sink.lines.size(), std::size_t{3});
        QVERIFY(sink.lines[2].ends_with("网址：http://x/" + std::string(ValueBytes - 9, 'x')));
        FWholeLine = QString::fromStdString(sink.lines[2]);
    }
    void cleanupTestCase() {
        mysql::FreeClientLibrary();
        FServer.reset();
    }

    void hugeValueShowsCutWithItsMark() {
        searchTheHugeRow();
        const QStringList lines = paneLines(FUi->Memo1);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QString::fromUtf8("查询结果：1 条"));
        const QString mark = cutMark(static_cast<qsizetype>(FWholeLine.toUtf8().size()));
        QCOMPARE(lines[2], FWholeLine.left(MaxShownLineCharacters) + mark);
        QVERIFY(mark.contains(QStringLiteral("20,971,")));
    }

    // Ctrl+C and the context menu's Copy give the whole line once the selection takes in
    // the mark; within the shown start, what is selected.
    void copyOfTheCutLineGivesItWhole() {
        searchTheHugeRow();
        QClipboard* clipboard = QApplication::clipboard();
        const int shown = static_cast<int>(paneLines(FUi->Memo1)[2].size());

        selectInHugeLine(0, shown);
        QTest::keyClick(FUi->Memo1, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(clipboard->text() == FWholeLine);

        selectInHugeLine(10, 20);
        QTest::keyClick(FUi->Memo1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), FWholeLine.mid(10, 10));

        // From within the shown start into the mark: the whole line's rest.
        selectInHugeLine(100, MaxShownLineCharacters + 2);
        clipboard->clear();
        QWidget* viewport = FUi->Memo1->viewport();
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                                  viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        auto* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
        QVERIFY(copy != nullptr);
        copy->trigger();
        menu->close();
        QVERIFY(clipboard->text() == FWholeLine.mid(100));

        // Over several lines, the cut one whole among them.
        FUi->Memo1->selectAll();
        QTest::keyClick(FUi->Memo1, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(clipboard->text() == QString::fromUtf8("连接成功\n查询结果：1 条\n") + FWholeLine);
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<HugeValueWindowTest>(argc, argv);
}

#include "huge_value_window_test.moc"
