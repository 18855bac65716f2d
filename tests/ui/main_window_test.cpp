// The main window's handlers without a server: the state at start and from the
// settings, the keyboard, advanced mode, and searches without the client library.
#include <QClipboard>
#include <QMimeData>
#include <QStyle>
#include <QTest>

#include "ui/application_title.h"

#include "tests/ui/window_test_support.h"

using windowtest::BoxCloser;
using windowtest::paneLines;

class MainWindowTest : public windowtest::WindowsFixture {
    Q_OBJECT

    QWidget* focusAfterTab() {
        // The key goes to whatever holds the focus now, so repeated calls walk from control to
        // control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }

  private slots:
    void startsWithEmptyPaneFocusedAndSimpleMode() {
        QVERIFY(FUi->Memo1->toPlainText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), FUi->Memo1);
        QVERIFY(!FUi->CB1->isChecked());
        QVERIFY(!FUi->Edit8->isEnabled());
        QVERIFY(!FUi->Edit9->isEnabled());
        QCOMPARE(FUi->Edit8->text(), QStringLiteral("192.168."));
        QCOMPARE(FUi->Edit9->text(), QStringLiteral("00-00-00-00-00-00"));
        QVERIFY(!FAbout->isVisible());
    }

    void settingsFillOnlyTheBoxesTheySet() {
        TConnectionChoice settings{};
        settings.user = "审计员";
        settings.password = "p@ss word";
        TForm1 withSettings(settings);
        QCOMPARE(windowtest::Form1Controls(withSettings).Edit1->text(),
                 FUi->Edit1->text()); // the designed default
        QCOMPARE(windowtest::Form1Controls(withSettings).Edit2->text(),
                 QString::fromUtf8("审计员"));
        QCOMPARE(windowtest::Form1Controls(withSettings).Edit3->text(),
                 QStringLiteral("p@ss word"));
        QVERIFY(windowtest::Form1Controls(withSettings).Memo1->toPlainText().isEmpty());

        // The host goes into a second window, because the first took its texts when it was
        // constructed.
        settings.host = "db.example.com";
        TForm1 withHost(settings);
        QCOMPARE(windowtest::Form1Controls(withHost).Edit1->text(),
                 QStringLiteral("db.example.com"));
    }

    void passwordBoxShowsOneStarPerCharacter() {
        FUi->Edit3->setFocus();
        // The input holds a real star and a space, 8 characters in all, so 8 stars must show while
        // text() still gives the input back.
        QTest::keyClicks(FUi->Edit3, "se*cr et");
        QCOMPARE(FUi->Edit3->text(), QStringLiteral("se*cr et"));
        QCOMPARE(FUi->Edit3->displayText(), QStringLiteral("********"));
    }

    void tabVisitsTheDesignedOrder_data() {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("order");
        const QStringList simple{"Button1", "Edit1", "Button2", "Button3", "Edit2", "Edit3",
                                 "CB1",     "Edit4", "Edit5",   "Edit6",   "Edit7"};
        // The walk starts at Memo1, so Memo1 closes the round: 11 + 1 = 12 stops in simple mode,
        // and 11 + 3 = 14 in advanced mode, where Edit8 and Edit9 are enabled.
        QTest::newRow("simple") << false << (simple + QStringList{"Memo1"});
        QTest::newRow("advanced") << true << (simple + QStringList{"Edit8", "Edit9", "Memo1"});
    }

    void tabVisitsTheDesignedOrder() {
        QFETCH(bool, advanced);
        QFETCH(QStringList, order);
        FUi->CB1->setChecked(advanced);
        FUi->Memo1->setFocus();
        QStringList visited;
        // One Tab per expected name makes a full round. The first is pressed in Memo1, so the pane
        // must pass Tab on instead of inserting it.
        for (qsizetype i = 0; i < order.size(); ++i)
            visited.append(focusAfterTab()->objectName());
        QCOMPARE(visited, order);
    }

    void advancedModeTogglesTheBoxesAndKeepsTheirTexts() {
        FUi->CB1->setFocus();
        QTest::keyClick(FUi->CB1, Qt::Key_Space); // as the user does
        QVERIFY(FUi->CB1->isChecked());
        QVERIFY(FUi->Edit8->isEnabled());
        QVERIFY(FUi->Edit9->isEnabled());

        FUi->Edit8->setFocus();
        // With the cursor at the end and nothing selected, "1." is appended to "192.168.". The
        // result differs from the preset text, so a reset on switching the mode off would show.
        FUi->Edit8->end(false);
        QTest::keyClicks(FUi->Edit8, "1.");
        QTest::mouseClick(FUi->CB1, Qt::LeftButton);
        QVERIFY(!FUi->CB1->isChecked());
        QVERIFY(!FUi->Edit8->isEnabled());
        QVERIFY(!FUi->Edit9->isEnabled());
        QCOMPARE(FUi->Edit8->text(), QStringLiteral("192.168.1."));
        QCOMPARE(FUi->Edit9->text(), QStringLiteral("00-00-00-00-00-00"));
    }

    // A search must never start from an edit box, nor from Escape. The server box points
    // at this machine all the same, so that a wrong search could reach nobody else.
    void enterAndEscapeInTheBoxesStartNothing() {
        FUi->Edit1->setText("localhost");
        // Edit8 and Edit9 must be enabled, or they would ignore the keys and the loop would prove
        // nothing about them.
        FUi->CB1->setChecked(true);
        BoxCloser closer;
        for (QWidget* box : std::initializer_list<QWidget*>{
                 FUi->Edit1, FUi->Edit2, FUi->Edit3, FUi->Edit4, FUi->Edit5, FUi->Edit6, FUi->Edit7,
                 FUi->Edit8, FUi->Edit9, FUi->CB1}) {
            box->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(box, key);
        }
        QTest::keyClick(FUi->Memo1, Qt::Key_Escape);
        QVERIFY(FUi->Memo1->toPlainText().isEmpty());
        QVERIFY(closer.shown.isEmpty());
        QVERIFY(FForm->isVisible());
    }

    void enterPressesTheFocusedButton() {
        // Without an earlier line the pane would be empty anyway, and the check would pass even if
        // Return did not press Button1.
        FUi->Memo1->setPlainText("an earlier line");
        FUi->Button1->setFocus();
        QTest::keyClick(FUi->Button1, Qt::Key_Return);
        QVERIFY(FUi->Memo1->toPlainText().isEmpty());
    }

    // The pane is editable: the user may type, cut and paste in it, also when the
    // clipboard offers nothing (X11 with no owner gives a clipboard without formats).
    void typingIntoThePaneKeepsTheWindow() {
        FUi->Memo1->setPlainText(QStringLiteral("连接成功\n查询结果：0 条"));
        FUi->Memo1->setFocus();
        FUi->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(FUi->Memo1, "z");
        QTest::keyClick(FUi->Memo1, Qt::Key_Backspace);
        // The clipboard takes ownership of this object. It has no formats, so both paste shortcuts
        // below must leave the text alone.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        QTest::keyClick(FUi->Memo1, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(FUi->Memo1, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(FUi->Memo1->toPlainText(), QStringLiteral("连接成功\n查询结果：0 条"));

        QGuiApplication::clipboard()->setText(QStringLiteral(" pasted"));
        QTest::keyClick(FUi->Memo1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(FUi->Memo1->toPlainText(), QStringLiteral("连接成功\n查询结果：0 条 pasted"));
        QGuiApplication::clipboard()->clear();
    }

    void searchWithoutTheClientLibraryFailsToConnect() {
        mysql::FreeClientLibrary();
        QCOMPARE(mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3"),
                 mysql::clsMissing);
        FUi->Edit1->setText("localhost");
        BoxCloser closer;
        FUi->Button3->setFocus();
        QTest::keyClick(FUi->Button3, Qt::Key_Enter);
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1),
                 (QStringList{"连接失败", "查询结果：-1 条", "原因：connect:"}));
        QVERIFY2(
            paneLines(FUi->Memo1)
                .at(2)
                .startsWith(QString::fromUtf8("原因：connect: client library "
                                              "/nonexistent/libmariadb-missing.so.3: missing")),
            qPrintable(paneLines(FUi->Memo1).at(2)));
        QVERIFY(closer.shown.isEmpty());
    }

    // The notice comes while the connect line is already in the pane, in a modal box
    // bearing the application's title.
    void timeFilterNoticeFollowsTheConnectLine() {
        windowtest::hideClientLibrary();
        FUi->Edit1->setText("localhost");
        FUi->Edit5->setText("2007-03-15");
        BoxCloser closer(FUi->Memo1);
        QTest::mouseClick(FUi->Button3, Qt::LeftButton);
        QCOMPARE(closer.shown.size(), 1);
        const auto& box = closer.shown.first();
        QCOMPARE(box.text, QString::fromUtf8("输入有误，请看说明"));
        QCOMPARE(box.title, applicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.parent, FForm);
        QCOMPARE(box.paneWhileUp, QString::fromUtf8("连接失败"));
        // Wide enough for its caption in bold beside a frame's icon and three buttons.
        QFont bold = box.font;
        bold.setBold(true);
        const int titleBar = FForm->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        QVERIFY2(box.width >= QFontMetrics(bold).horizontalAdvance(box.title) + 4 * titleBar,
                 qPrintable(QString::number(box.width)));
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1),
                 (QStringList{"连接失败", "查询结果：-1 条", "原因：connect:"}));
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<MainWindowTest>(argc, argv);
}

#include "main_window_test.moc"
