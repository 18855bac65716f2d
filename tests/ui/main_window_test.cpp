// The main window's handlers without a server: the state at start and from the
// settings, the keyboard, advanced mode, and searches without the client library.
#include <QStyle>
#include <QTest>

#include "ui/application_title.h"

#include "tests/ui/window_test_support.h"

using windowtest::paneLines;
using windowtest::TBoxCloser;

class MainWindowTest : public QObject {
    Q_OBJECT

    windowtest::TWindows windows;
    TForm1* form = nullptr;
    TForm2* about = nullptr;
    windowtest::TForm1Controls* ui = nullptr;
    windowtest::TForm2Controls* aboutUi = nullptr;

    QWidget* focusAfterTab() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }

private slots:
    void init() {
        QVERIFY(windows.open());
        form = windows.form.get();
        about = windows.about.get();
        ui = windows.ui.get();
        aboutUi = windows.aboutUi.get();
    }

    void cleanup() { windows.close(); }

    void startsWithEmptyPaneFocusedAndSimpleMode() {
        QVERIFY(ui->Memo1->toPlainText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), ui->Memo1);
        QVERIFY(!ui->CB1->isChecked());
        QVERIFY(!ui->Edit8->isEnabled());
        QVERIFY(!ui->Edit9->isEnabled());
        QCOMPARE(ui->Edit8->text(), QStringLiteral("192.168."));
        QCOMPARE(ui->Edit9->text(), QStringLiteral("00-00-00-00-00-00"));
        QVERIFY(!about->isVisible());
    }

    void settingsFillOnlyTheBoxesTheySet() {
        TConnectionChoice settings;
        settings.user = "审计员";
        settings.password = "p@ss word";
        TForm1 withSettings(settings);
        QCOMPARE(windowtest::TForm1Controls(withSettings).Edit1->text(), ui->Edit1->text()); // the designed default
        QCOMPARE(windowtest::TForm1Controls(withSettings).Edit2->text(), QString::fromUtf8("审计员"));
        QCOMPARE(windowtest::TForm1Controls(withSettings).Edit3->text(), QStringLiteral("p@ss word"));
        QVERIFY(windowtest::TForm1Controls(withSettings).Memo1->toPlainText().isEmpty());

        settings.host = "db.example.com";
        TForm1 withHost(settings);
        QCOMPARE(windowtest::TForm1Controls(withHost).Edit1->text(), QStringLiteral("db.example.com"));
    }

    void passwordBoxShowsOneStarPerCharacter() {
        ui->Edit3->setFocus();
        QTest::keyClicks(ui->Edit3, "se*cr et");
        QCOMPARE(ui->Edit3->text(), QStringLiteral("se*cr et"));
        QCOMPARE(ui->Edit3->displayText(), QStringLiteral("********"));
    }

    void tabVisitsTheDesignedOrder_data() {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("order");
        const QStringList simple{"Button1", "Edit1", "Button2", "Button3", "Edit2", "Edit3",
                                 "CB1",     "Edit4", "Edit5",   "Edit6",   "Edit7"};
        QTest::newRow("simple") << false << (simple + QStringList{"Memo1"});
        QTest::newRow("advanced") << true << (simple + QStringList{"Edit8", "Edit9", "Memo1"});
    }

    void tabVisitsTheDesignedOrder() {
        QFETCH(bool, advanced);
        QFETCH(QStringList, order);
        ui->CB1->setChecked(advanced);
        ui->Memo1->setFocus();
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) visited.append(focusAfterTab()->objectName());
        QCOMPARE(visited, order);
    }

    void advancedModeTogglesTheBoxesAndKeepsTheirTexts() {
        ui->CB1->setFocus();
        QTest::keyClick(ui->CB1, Qt::Key_Space); // as the user does
        QVERIFY(ui->CB1->isChecked());
        QVERIFY(ui->Edit8->isEnabled());
        QVERIFY(ui->Edit9->isEnabled());

        ui->Edit8->setFocus();
        ui->Edit8->end(false);
        QTest::keyClicks(ui->Edit8, "1.");
        QTest::mouseClick(ui->CB1, Qt::LeftButton);
        QVERIFY(!ui->CB1->isChecked());
        QVERIFY(!ui->Edit8->isEnabled());
        QVERIFY(!ui->Edit9->isEnabled());
        QCOMPARE(ui->Edit8->text(), QStringLiteral("192.168.1."));
        QCOMPARE(ui->Edit9->text(), QStringLiteral("00-00-00-00-00-00"));
    }

    // A search must never start from an edit box, nor from Escape. The server box points
    // at this machine all the same, so that a wrong search could reach nobody else.
    void enterAndEscapeInTheBoxesStartNothing() {
        ui->Edit1->setText("localhost");
        ui->CB1->setChecked(true);
        TBoxCloser closer;
        for (QWidget* box : std::initializer_list<QWidget*>{
                 ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6,
                 ui->Edit7, ui->Edit8, ui->Edit9, ui->CB1}) {
            box->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(box, key);
        }
        QTest::keyClick(ui->Memo1, Qt::Key_Escape);
        QVERIFY(ui->Memo1->toPlainText().isEmpty());
        QVERIFY(closer.shown.isEmpty());
        QVERIFY(form->isVisible());
    }

    void enterPressesTheFocusedButton() {
        ui->Memo1->setPlainText("an earlier line");
        ui->Button1->setFocus();
        QTest::keyClick(ui->Button1, Qt::Key_Return);
        QVERIFY(ui->Memo1->toPlainText().isEmpty());
    }

    void searchWithoutTheClientLibraryFailsToConnect() {
        mysql::FreeClientLibrary();
        QCOMPARE(mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3"), mysql::clsMissing);
        ui->Edit1->setText("localhost");
        TBoxCloser closer;
        ui->Button3->setFocus();
        QTest::keyClick(ui->Button3, Qt::Key_Enter);
        QCOMPARE(paneLines(ui->Memo1), (QStringList{"连接失败", "查询结果：-1 条"}));
        QVERIFY(closer.shown.isEmpty());
    }

    // The notice comes while the connect line is already in the pane, in a modal box
    // bearing the application's title.
    void timeFilterNoticeFollowsTheConnectLine() {
        windowtest::hideClientLibrary();
        ui->Edit1->setText("localhost");
        ui->Edit5->setText("2007-03-15");
        TBoxCloser closer(ui->Memo1);
        QTest::mouseClick(ui->Button3, Qt::LeftButton);
        QCOMPARE(closer.shown.size(), 1);
        const auto& box = closer.shown.first();
        QCOMPARE(box.text, QString::fromUtf8("输入有误，请看说明"));
        QCOMPARE(box.title, ApplicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.parent, form);
        QCOMPARE(box.paneWhileUp, QString::fromUtf8("连接失败"));
        // Wide enough for its caption in bold beside a frame's icon and three buttons.
        QFont bold = box.font;
        bold.setBold(true);
        const int titleBar = form->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        QVERIFY2(box.width >= QFontMetrics(bold).horizontalAdvance(box.title) + 4 * titleBar,
                 qPrintable(QString::number(box.width)));
        QCOMPARE(paneLines(ui->Memo1), (QStringList{"连接失败", "查询结果：-1 条"}));
    }
};

int main(int argc, char** argv) { return windowtest::runWindowTest<MainWindowTest>(argc, argv); }

#include "main_window_test.moc"
