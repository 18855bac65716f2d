// The two windows as designed, without a server: state at start, captions, accessible
// names, geometry and placement, keyboard, advanced mode, the About window, the error
// box and searches without the client library.
#include <memory>

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QWindow>

#include "app/application.h"
#include "db/mysql.h"
#include "platform/integer_conversion.h"
#include "tests/ui/window_test_support.h"
#include "ui/Unit2.h"
#include "ui/application_title.h"
#include "ui/main.h"
#include "ui/memo_line_sink.h"
#include "ui/product.h"
#include "ui/screen_placement.h"

using windowtest::paneLines;
using windowtest::TBoxCloser;

namespace {

// The column heads, built from their runs: heads, blanks and ideographic spaces.
QString designedColumnHeads() {
    // The heads begin at characters 0, 13, 26, 62 and 76. textsFitTheirBoxes finds them by their
    // text and turns those places into pixels.
    const QChar ideographicSpace(0x3000);
    return QString::fromUtf8("日期：") + QString(10, u' ') + QString::fromUtf8("机器名：") +
           QString(9, u' ') + QString::fromUtf8("网址(包含)：") + QString(29, u' ') +
           QString::fromUtf8("\uFF29\uFF30\uFF1A") + QString(5, ideographicSpace) +
           QString(5, u' ') + QString(1, ideographicSpace) +
           QString::fromUtf8("\uFF2D\uFF21\uFF23\uFF1A") + QString(22, u' ');
}

// The label, edit box and button types are unrelated to one another, so the order of the casts
// does not matter. A null or other widget yields an empty string.
QString textOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return {};
}

// An object whose event handler fails as the row-limit conversion does.
class TThrowingObject : public QObject {
public:
    // Only QEvent::User sets off the failing conversion; other events take the normal path, so the
    // object can be created and destroyed without trouble. The text 'abc' reappears in the message
    // that errorEscapingAHandlerShowsTheErrorBoxAndGoesOn expects.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) StrToInt("abc");
        return QObject::event(event);
    }
};

// Records the addresses that the desktop is asked to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls its handler by method name, so this has to be a slot known to the
    // meta-object system. Renaming it means changing the string passed to setUrlHandler too.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class WindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // Built on top of form and declared after it, so that it is also destroyed first.
    std::unique_ptr<TForm2> about;

    // Sends Tab to whichever widget has the focus and returns the one that has it afterwards. Some
    // widget must hold the focus beforehand; init sees to that by waiting until the window is
    // active.
    QWidget* focusAfterTab() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }

private slots:
    // Qt Test calls this before every test function and every data row, so each one starts from
    // fresh windows with their designed texts. The About window is built but not shown.
    void init() {
        form = std::make_unique<TForm1>(TConnectionChoice{});
        // Form1 and Form2 are plain global pointers to the windows that the two unique_ptrs own.
        // They must follow every rebuild and never outlive the windows.
        Form1 = form.get();
        about = std::make_unique<TForm2>(form.get());
        Form2 = about.get();
        form->show();
        // Focus and key tests depend on QApplication::focusWidget(), which is null while no window
        // of the application is active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        // The globals are cleared before the windows go, so nothing can reach a half-destroyed
        // window through them. Then about goes before form, its owner: a parent deletes its
        // children, and the unique_ptr would be left holding a deleted window.
        Form2 = nullptr;
        Form1 = nullptr;
        about.reset();
        form.reset();
        // Some tests swap the client library for a path that does not exist. Restoring it here
        // rather than in those tests works even when one of them stops at a failed check. The
        // statuses incomplete and ready are left as they are.
        if (mysql::ClientLibraryStatus != mysql::clsIncomplete &&
            mysql::ClientLibraryStatus != mysql::clsReady)
            mysql::LoadClientLibrary();
    }

    void longListingReadsBackLineByLine() {
        // More lines than one paragraph of the pane holds, in two flushes, after a
        // line the user typed.
        form->Memo1->setPlainText("typed");
        QStringList expected{"typed"};
        {
            TMemoLineSink sink(*form->Memo1);
            for (int i = 0; i < 150; ++i) {
                const std::string line = "日期：" + std::to_string(i) + " - 机器名：PC";
                sink.Add(line);
                expected.append(QString::fromStdString(line));
                if (i == 99) sink.Flush();
            }
        }
        // Expected are 151 lines, the typed one and 150 added ones, in order and with no empty
        // line where the two flushes meet.
        QCOMPARE(paneLines(form->Memo1), expected);

        form->Memo1->selectAll();
        form->Memo1->copy();
        // The copied text must have one newline between lines, whether the pane parts them by a
        // paragraph or by a break within one.
        QCOMPARE(QApplication::clipboard()->text(), expected.join(u'\n'));

        // Shown as one row per line, however the lines share paragraphs.
        QTextDocument* document = form->Memo1->document();
        int rows = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // Asking for the rectangle makes the document lay the block out. Without it a block
            // that has not been painted yet could report no lines. The returned rectangle itself
            // is not needed.
            document->documentLayout()->blockBoundingRect(block);
            rows += block.layout()->lineCount();
        }
        // One row per line also means that no line wraps: a wrapped one would count twice and push
        // the total over 151.
        QCOMPARE(rows, static_cast<int>(expected.size()));
    }

    // Edit8 and Edit9 are disabled in simple mode yet already hold their designed texts, so
    // switching to advanced mode finds them filled in.
    void startsWithEmptyPaneFocusedAndSimpleMode() {
        QVERIFY(form->Memo1->toPlainText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        QVERIFY(!form->CB1->isChecked());
        QVERIFY(!form->Edit8->isEnabled());
        QVERIFY(!form->Edit9->isEnabled());
        QCOMPARE(form->Edit8->text(), QStringLiteral("192.168."));
        QCOMPARE(form->Edit9->text(), QStringLiteral("00-00-00-00-00-00"));
        QVERIFY(!about->isVisible());
    }

    void settingsFillOnlyTheBoxesTheySet() {
        TConnectionChoice settings;
        settings.user = "审计员";
        settings.password = "p@ss word";
        // Built beside the form from init and never shown. Form1 goes on pointing at init's form.
        TForm1 withSettings(settings);
        // Compared with the other form and not with a literal, because the tests fix only the
        // prefix of the default server. An unset host must leave that default in place.
        QCOMPARE(withSettings.Edit1->text(), form->Edit1->text()); // the designed default
        QCOMPARE(withSettings.Edit2->text(), QString::fromUtf8("审计员"));
        QCOMPARE(withSettings.Edit3->text(), QStringLiteral("p@ss word"));
        QVERIFY(withSettings.Memo1->toPlainText().isEmpty());

        settings.host = "db.example.com";
        TForm1 withHost(settings);
        QCOMPARE(withHost.Edit1->text(), QStringLiteral("db.example.com"));
    }

    // Edit1 and Label5 are missing on purpose: windowCaptionsAndDefaultServer and
    // columnHeadsAreOneLineOf102Characters cover them. WindowsDesignTest in
    // windows_design_test.cpp holds the same rows, so a changed caption has to be changed in both
    // tables.
    void captionsAreTheDesignedOnes_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("expected");
        auto row = [](const char* window, const char* control, const char* expected) {
            QTest::newRow((QByteArray(window) + "." + control).constData())
                << QString(window) << QString(control) << QByteArray(expected);
        };
        row("main", "Button1", "清除结果");
        row("main", "Button2", "说明");
        row("main", "Button3", "搜索");
        row("main", "Label1", "IP\xEF\xBC\x9A");
        row("main", "Label2", "用户名\xEF\xBC\x9A");
        row("main", "Label3", "密码\xEF\xBC\x9A");
        row("main", "Label4", "查询条件\xEF\xBC\x9A");
        row("main", "CB1", "高级检索   显示行数\xEF\xBC\x9A");
        row("main", "Edit2", "orv");
        row("main", "Edit3", "");
        row("main", "Edit4", "1000");
        row("main", "Edit5", ">20070315232400");
        row("main", "Edit6", "A");
        row("main", "Edit7", "example.com");
        row("main", "Edit8", "192.168.");
        row("main", "Edit9", "00-00-00-00-00-00");
        row("about", "Label1", "软件名称 :    NAVLOOK");
        row("about", "Label2", "作者 : ORV  (orv)");
        row("about", "Label3", "联系方式 : orv@example.com");
        row("about", "Button1", "进入官网");
    }

    void captionsAreTheDesignedOnes() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QByteArray, expected);
        // about.get() is a TForm2*, and the conditional needs one common type, hence the cast of
        // the first branch to QWidget*.
        QWidget* parent = window == "main" ? static_cast<QWidget*>(form.get()) : about.get();
        auto* widget = parent->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        // Compared as UTF-8 bytes, which tells look-alike characters apart, such as the fullwidth
        // and the ASCII colon.
        QCOMPARE(textOf(widget).toUtf8(), expected);
    }

    void windowCaptionsAndDefaultServer() {
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("NAVLOOK - ORV - ") + QLatin1String(product::WebHost));
        QCOMPARE(about->windowTitle(), QString::fromUtf8("关于"));
        // The designed default server must be a private LAN address.
        const QString host = form->Edit1->text();
        QVERIFY2(host.startsWith("192.168.") || host.startsWith("10."), qPrintable(host));
    }

    void columnHeadsAreOneLineOf102Characters() {
        const QString heads = form->Label5->text();
        QCOMPARE(heads.size(), 102);
        // This comparison covers the whole string. The counts around it narrow a failure down to
        // length, blanks or colons, but QCOMPARE stops at the first that fails.
        QCOMPARE(heads, designedColumnHeads());
        QCOMPARE(heads.count(QChar(0x3000)), 6);
        QCOMPARE(heads.count(QChar(0xFF1A)), 5);
        QCOMPARE(heads.count(u' '), 75);
    }

    void controlsStandWhereDesigned_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        struct Row { const char* window; const char* control; int x, y, w, h; };
        const Row rows[] = {
            {"main", "Memo1", 32, 107, 587, 295},  {"main", "Button1", 32, 420, 75, 25},
            {"main", "Edit1", 48, 8, 89, 21},      {"main", "Button2", 486, 420, 75, 25},
            {"main", "Button3", 263, 420, 75, 25}, {"main", "Edit2", 192, 8, 73, 21},
            {"main", "Edit3", 313, 8, 65, 21},     {"main", "CB1", 400, 8, 161, 25},
            {"main", "Edit4", 552, 8, 49, 21},     {"main", "Edit5", 32, 75, 95, 21},
            {"main", "Edit6", 133, 75, 49, 21},    {"main", "Edit7", 188, 75, 121, 21},
            {"main", "Edit8", 315, 75, 134, 21},   {"main", "Edit9", 458, 75, 161, 21},
            {"main", "Label1", 24, 11, 22, 13},    {"main", "Label2", 143, 11, 48, 13},
            {"main", "Label3", 271, 11, 36, 13},   {"main", "Label4", 24, 35, 60, 13},
            {"main", "Label5", 58, 56, 531, 13},   {"about", "Label1", 56, 16, 109, 13},
            {"about", "Label2", 68, 35, 89, 13},   {"about", "Label3", 40, 54, 151, 13},
            {"about", "Button1", 68, 75, 81, 25},
        };
        // newRow keeps its own copy of the tag, so the temporary QByteArray may vanish at the end
        // of the statement.
        for (const Row& r : rows)
            QTest::newRow((QByteArray(r.window) + "." + r.control).constData())
                << QString(r.window) << QString(r.control) << QRect(r.x, r.y, r.w, r.h);
    }

    void controlsStandWhereDesigned() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        QWidget* parent = window == "main" ? static_cast<QWidget*>(form.get()) : about.get();
        auto* widget = parent->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), geometry);
    }

    // What a screen reader announces for each control: the name of what it holds, never
    // the caption of a neighbour, and what kind of control it is.
    void accessibleNamesAndRoles_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("labelledBy");
        // The role is stored as an int and cast back to nothing: accessibleNamesAndRoles casts the
        // actual role to int as well, so a failure prints two numbers.
        auto row = [](const char* window, const char* control, const char* name,
                      QAccessible::Role role, const char* label = "") {
            QTest::newRow((QByteArray(window) + "." + control).constData())
                << QString(window) << QString(control) << QString::fromUtf8(name)
                << static_cast<int>(role) << QString(label);
        };
        row("main", "Edit1", "服务器IP", QAccessible::EditableText, "Label1");
        row("main", "Edit2", "用户名", QAccessible::EditableText, "Label2");
        row("main", "Edit3", "密码", QAccessible::EditableText, "Label3");
        row("main", "Edit4", "显示行数", QAccessible::EditableText);
        row("main", "Edit5", "日期", QAccessible::EditableText);
        row("main", "Edit6", "机器名", QAccessible::EditableText);
        row("main", "Edit7", "网址(包含)", QAccessible::EditableText);
        row("main", "Edit8", "IP地址", QAccessible::EditableText);
        row("main", "Edit9", "MAC地址", QAccessible::EditableText);
        row("main", "CB1", "高级检索", QAccessible::CheckBox);
        row("main", "Memo1", "查询结果", QAccessible::EditableText);
        row("main", "Button1", "清除结果", QAccessible::Button);
        row("main", "Button2", "说明", QAccessible::Button);
        row("main", "Button3", "搜索", QAccessible::Button);
        row("about", "Button1", "进入官网", QAccessible::Button);
    }

    void accessibleNamesAndRoles() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, labelledBy);
        QWidget* parent = window == "main" ? static_cast<QWidget*>(form.get()) : about.get();
        auto* widget = parent->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(static_cast<int>(accessible->role()), role);
        // The comparison runs for every row, so a password mark on any control but Edit3 fails as
        // well.
        QCOMPARE(accessible->state().passwordEdit, control == "Edit3");
        // Rows without a label skip this part. For Edit1 to Edit3 the relation must lead to
        // exactly one object, the label named in the row.
        if (!labelledBy.isEmpty()) {
            QStringList labels;
            for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
                labels.append(other->object()->objectName());
            QCOMPARE(labels, QStringList{labelledBy});
        }
    }

    // The rows fix the rule that PlaceWithin must follow: keep the designed point, pull the frame
    // back from the right and bottom edges if it runs past them, and let the left and top edges
    // win when both cannot be met.
    void placementKeepsTheDesignedPositionWhereTheFrameFits_data() {
        QTest::addColumn<QPoint>("designed");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("placed");
        const QPoint main(360, 225);
        QTest::newRow("fits") << main << QSize(647, 478) << QRect(0, 0, 1280, 1024) << main;
        // 360 + 920 = 1280 and 225 + 799 = 1024, so the frame ends exactly on the area's edges and
        // must not move. An error of one pixel in the edge arithmetic shows up here.
        QTest::newRow("fits exactly") << main << QSize(920, 799) << QRect(0, 0, 1280, 1024) << main;
        // The area is 1280 by 1024 divided by 1.5 and rounded. The frame is pulled back in both
        // directions: 853 - 647 = 206 and 683 - 471 = 212.
        QTest::newRow("1.5x, past right and bottom")
            << main << QSize(647, 471) << QRect(0, 0, 853, 683) << QPoint(206, 212);
        // Each direction is handled by itself: x becomes 700 - 233 = 467, while y stays at 394
        // because 394 + 127 = 521 is well inside.
        QTest::newRow("past the right edge only")
            << QPoint(566, 394) << QSize(233, 127) << QRect(0, 0, 700, 1024) << QPoint(467, 394);
        // Pulling back alone would give x = 1280 - 1300 = -20, so the left edge wins and x is 0.
        // The height still fits after a shift: 1024 - 950 = 74.
        QTest::newRow("larger than the area: top-left corner in it")
            << main << QSize(1300, 950) << QRect(0, 0, 1280, 1024) << QPoint(0, 74);
        // The area begins at y = 32, below the panel, so the designed 10 is raised to 32. The
        // area's own origin counts, not zero.
        QTest::newRow("panel along the top")
            << QPoint(360, 10) << QSize(647, 478) << QRect(0, 32, 1280, 992) << QPoint(360, 32);
        // The area begins at x = 1280, so the designed 360 lies left of it and moves to 1280. 225
        // + 478 = 703 stays within 768, so y is kept.
        QTest::newRow("screen right of the origin")
            << main << QSize(647, 478) << QRect(1280, 0, 1024, 768) << QPoint(1280, 225);
    }

    void placementKeepsTheDesignedPositionWhereTheFrameFits() {
        QFETCH(QPoint, designed);
        QFETCH(QSize, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, placed);
        QCOMPARE(PlaceWithin(designed, frame, area), placed);
    }

    void windowsHaveTheirDesignedSizeAndPlace() {
        QCOMPARE(form->size(), QSize(645, 453));
        // The expected points presume a screen with room for them: without its frame the main
        // window reaches to 360 + 645 = 1005 across and 225 + 453 = 678 down.
        QCOMPARE(form->pos(), QPoint(360, 225));
        QCOMPARE(about->size(), QSize(231, 108));
        QCOMPARE(about->pos(), QPoint(566, 394));
    }

    void enlargingTheWindowMovesNothing() {
        // The geometries are copied before the resize, so the later comparison is with values and
        // not with whatever the widgets hold by then.
        QList<QPair<QWidget*, QRect>> before;
        for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            before.append({child, child->geometry()});
        form->resize(1000, 800);
        QTest::qWait(20);
        for (const auto& [child, geometry] : before)
            QCOMPARE(child->geometry(), geometry);
    }

    // The designed faces are substituted: every caption must still fit its box, and each
    // column head must stand over the filter box it names.
    void textsFitTheirBoxes() {
        // Both windows are already laid out by their constructors, so the About window can be
        // measured although it is not shown.
        for (QWidget* window : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(about.get())}) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                const int width = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(width <= label->width(),
                         qPrintable(label->objectName() + ": " + QString::number(width)));
                // The height is checked as well as the width: the labels are 13 pixels high, which
                // a substituted face with taller lines would exceed.
                QVERIFY(label->fontMetrics().height() <= label->height());
            }
            for (QPushButton* button : window->findChildren<QPushButton*>())
                QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <=
                             button->width(),
                         qPrintable(button->objectName()));
        }
        // Each edit box shows its designed text whole.
        for (QLineEdit* box : form->findChildren<QLineEdit*>()) {
            QStyleOptionFrame option;
            option.initFrom(box);
            option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
            const QRect contents =
                box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
            // The room is what is left of the style's contents rectangle after four more pixels.
            // If the style takes one pixel off each side, Edit4, 49 wide, has 49 - 2 - 4 = 43.
            const int room = contents.width() - 2 * 2; // the box's own margin each side
            const QString shown = box->echoMode() == QLineEdit::Password
                                      ? QString(box->text().size(), u'*')
                                      : box->text();
            QVERIFY2(box->fontMetrics().horizontalAdvance(shown) <= room,
                     qPrintable(box->objectName() + ": " +
                                QString::number(box->fontMetrics().horizontalAdvance(shown)) +
                                " in " + QString::number(room)));
        }
        // The check box's caption must end before the row-limit box that overlaps it.
        QStyle* style = form->CB1->style();
        // Adds up where the caption really ends on screen. The check box's own width is no help,
        // since its right end lies beneath Edit4.
        const int captionEnd = form->CB1->x() + style->pixelMetric(QStyle::PM_IndicatorWidth) +
                               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                               form->CB1->fontMetrics().horizontalAdvance(form->CB1->text());
        QVERIFY2(captionEnd < form->Edit4->x(), qPrintable(QString::number(captionEnd)));
        const QString heads = form->Label5->text();
        const QFontMetrics metrics = form->Label5->fontMetrics();
        const struct { const char* head; QLineEdit* box; } columns[] = {
            {"日期：", form->Edit5}, {"机器名：", form->Edit6}, {"网址(包含)：", form->Edit7},
            {"\uFF29\uFF30\uFF1A", form->Edit8}, {"\uFF2D\uFF21\uFF23\uFF1A", form->Edit9}};
        for (const auto& column : columns) {
            const QString head = QString::fromUtf8(column.head);
            // Measured over the whole text before the head, so blanks and ideographic spaces count
            // with the widths the font in use gives them. That is why a substituted face can move
            // a head off its box.
            const int left = form->Label5->x() + metrics.horizontalAdvance(heads.left(heads.indexOf(head)));
            const int middle = left + metrics.horizontalAdvance(head) / 2;
            QVERIFY2(middle > column.box->x() && middle < column.box->geometry().right(),
                     qPrintable(column.box->objectName() + ": " + QString::number(middle)));
        }
    }

    void passwordBoxShowsOneStarPerCharacter() {
        form->Edit3->setFocus();
        // The star and the blank in the typed text are masked like the letters: eight characters
        // give eight stars, while text() still returns what was typed.
        QTest::keyClicks(form->Edit3, "se*cr et");
        QCOMPARE(form->Edit3->text(), QStringLiteral("se*cr et"));
        QCOMPARE(form->Edit3->displayText(), QStringLiteral("********"));
    }

    void tabVisitsTheDesignedOrder_data() {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("order");
        // The order is the designed one and not that of the places on screen: Button1 at the
        // bottom left comes first. The pane closes the ring in both modes.
        const QStringList simple{"Button1", "Edit1", "Button2", "Button3", "Edit2", "Edit3",
                                 "CB1",     "Edit4", "Edit5",   "Edit6",   "Edit7"};
        QTest::newRow("simple") << false << (simple + QStringList{"Memo1"});
        // Disabled widgets are passed over by Tab, so Edit8 and Edit9 appear only when advanced
        // mode has enabled them.
        QTest::newRow("advanced") << true << (simple + QStringList{"Edit8", "Edit9", "Memo1"});
    }

    void tabVisitsTheDesignedOrder() {
        QFETCH(bool, advanced);
        QFETCH(QStringList, order);
        form->CB1->setChecked(advanced);
        // Starting from the last stop of the ring, as many Tabs as there are entries go round
        // exactly once and end on the pane again. Tab must therefore leave the pane and not be
        // typed into it.
        form->Memo1->setFocus();
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) visited.append(focusAfterTab()->objectName());
        QCOMPARE(visited, order);
    }

    void advancedModeTogglesTheBoxesAndKeepsTheirTexts() {
        form->CB1->setFocus();
        QTest::keyClick(form->CB1, Qt::Key_Space); // as the user does
        QVERIFY(form->CB1->isChecked());
        QVERIFY(form->Edit8->isEnabled());
        QVERIFY(form->Edit9->isEnabled());

        form->Edit8->setFocus();
        // Puts the cursor at the end without selecting anything, so the typed "1." is added to
        // "192.168." and does not replace it.
        form->Edit8->end(false);
        QTest::keyClicks(form->Edit8, "1.");
        QTest::mouseClick(form->CB1, Qt::LeftButton);
        QVERIFY(!form->CB1->isChecked());
        QVERIFY(!form->Edit8->isEnabled());
        QVERIFY(!form->Edit9->isEnabled());
        // Leaving advanced mode only disables the boxes. What was typed stays, giving
        // "192.168.1.", and the untouched MAC box keeps its designed text.
        QCOMPARE(form->Edit8->text(), QStringLiteral("192.168.1."));
        QCOMPARE(form->Edit9->text(), QStringLiteral("00-00-00-00-00-00"));
    }

    // A search must never start from an edit box, nor from Escape. The server box points
    // at this machine all the same, so that a wrong search could reach nobody else.
    void enterAndEscapeInTheBoxesStartNothing() {
        form->Edit1->setText("localhost");
        // Advanced mode is needed so that Edit8 and Edit9 are enabled; a disabled box takes
        // neither the focus nor the keys.
        form->CB1->setChecked(true);
        TBoxCloser closer;
        for (QWidget* box : std::initializer_list<QWidget*>{
                 form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5, form->Edit6,
                 form->Edit7, form->Edit8, form->Edit9, form->CB1}) {
            box->setFocus();
            // Key_Return is the main key and Key_Enter the one on the keypad. Qt reports them as
            // different keys, so both are tried.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(box, key);
        }
        // The pane gets Escape only: Return there types a new line, and the pane would no longer
        // be empty for the check below.
        QTest::keyClick(form->Memo1, Qt::Key_Escape);
        QVERIFY(form->Memo1->toPlainText().isEmpty());
        QVERIFY(closer.shown.isEmpty());
        // Escape closes a QDialog by default; here the window must stay open.
        QVERIFY(form->isVisible());
    }

    void enterPressesTheFocusedButton() {
        // The pane needs a line first, or finding it empty afterwards would not show that the
        // button was pressed.
        form->Memo1->setPlainText("an earlier line");
        form->Button1->setFocus();
        QTest::keyClick(form->Button1, Qt::Key_Return);
        QVERIFY(form->Memo1->toPlainText().isEmpty());
    }

    void searchWithoutTheClientLibraryFailsToConnect() {
        // The library loaded by main is released first, so that the load from the missing path
        // starts with none in place. cleanup loads the usual one again.
        mysql::FreeClientLibrary();
        QCOMPARE(mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3"), mysql::clsMissing);
        form->Edit1->setText("localhost");
        TBoxCloser closer;
        form->Button3->setFocus();
        QTest::keyClick(form->Button3, Qt::Key_Enter);
        // The failed connection still ends with the count line, with -1 in place of a number of
        // rows. The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(paneLines(form->Memo1), (QStringList{"连接失败", "查询结果：-1 条"}));
        QVERIFY(closer.shown.isEmpty());
    }

    // The notice comes while the connect line is already in the pane, in a modal box
    // bearing the application's title.
    void timeFilterNoticeFollowsTheConnectLine() {
        mysql::FreeClientLibrary();
        mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3");
        form->Edit1->setText("localhost");
        // Takes the place of the designed ">20070315232400", which raises no notice in
        // searchWithoutTheClientLibraryFailsToConnect.
        form->Edit5->setText("2007-03-15");
        // The closer must exist before the click, because a modal box holds up mouseClick until it
        // is dismissed. Given the pane, it also records the pane's text while the box is up.
        TBoxCloser closer(form->Memo1);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(closer.shown.size(), 1);
        const auto& box = closer.shown.first();
        QCOMPARE(box.text, QString::fromUtf8("输入有误，请看说明"));
        QCOMPARE(box.title, ApplicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.parent, form.get());
        // Only the connect line is there while the box is up. The count line comes after the box
        // is closed, as the next check shows, so the notice does not end the search.
        QCOMPARE(box.paneWhileUp, QString::fromUtf8("连接失败"));
        QCOMPARE(paneLines(form->Memo1), (QStringList{"连接失败", "查询结果：-1 条"}));
    }

    void applicationTitleFollowsTheExecutableName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/navlook" << "Navlook";
        QTest::newRow("upper case with extension") << "C:/Tools/NAVLOOK.EXE" << "Navlook";
        // The file name is cut at its first dot, not its last: nav.look.bin gives nav, then Nav.
        // Dots in the directory part do not count, as "./NavLook-2" shows.
        QTest::newRow("cut at the first dot") << "/opt/nav.look.bin" << "Nav";
        // The first letter is raised and the rest lowered, so the inner L of NavLook becomes
        // small, while the hyphen and the digit stay.
        QTest::newRow("mixed") << "./NavLook-2" << "Navlook-2";
    }

    void applicationTitleFollowsTheExecutableName() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitleFor(path), title);
    }

    void errorEscapingAHandlerShowsTheErrorBoxAndGoesOn() {
        TThrowingObject receiver;
        TBoxCloser closer;
        QEvent event(QEvent::User);
        // sendEvent delivers at once, so by the time it returns the handler has failed and the box
        // has been shown and dismissed. That the next line runs at all shows that the error did
        // not travel on to the caller.
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(closer.shown.size(), 1);
        QCOMPARE(closer.shown.first().text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(closer.shown.first().title, ApplicationTitle());
        QCOMPARE(closer.shown.first().icon, QMessageBox::Critical);
        QCOMPARE(closer.shown.first().parent, form.get());
        QVERIFY(form->isVisible());
    }

    // Only 清除结果 empties the pane: neither Ctrl+Z nor the context menu's undo takes a
    // search's lines away, while what the user types stays undoable.
    void searchLinesCannotBeUndone() {
        mysql::FreeClientLibrary();
        mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3");
        form->Edit1->setText("localhost");
        TBoxCloser closer;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        // A second search adds its two lines below those of the first, which gives four in all and
        // gives undo two searches to try to take back.
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        const QStringList lines{"连接失败", "查询结果：-1 条", "连接失败", "查询结果：-1 条"};
        QCOMPARE(paneLines(form->Memo1), lines);

        form->Memo1->setFocus();
        // Pressed twice, so that undoing either one search at a time or only the last would be
        // noticed.
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneLines(form->Memo1), lines);
        // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(form->Memo1->createStandardContextMenu());
        for (const char* name : {"edit-undo", "edit-redo"}) {
            auto* action = menu->findChild<QAction*>(name);
            QVERIFY2(action != nullptr, name);
            QVERIFY2(!action->isEnabled(), name);
            // Triggering the action anyway must change nothing, which the comparison after the
            // loop confirms for both undo and redo.
            action->trigger();
        }
        QCOMPARE(paneLines(form->Memo1), lines);

        // Moves to the end of the last line, so that the typed letters join it and the result can
        // be told from the search's own text.
        form->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form->Memo1, "xy");
        QCOMPARE(paneLines(form->Memo1).last(), QString::fromUtf8("查询结果：-1 条xy"));
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneLines(form->Memo1), lines);
        // The first Ctrl+Z took back "xy" as one step. This one finds nothing more that the user
        // typed and must stop before the search's lines.
        QTest::keyClick(form->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(paneLines(form->Memo1), lines);
        QVERIFY(closer.shown.isEmpty());
    }

    // The About window's QWindow counts as active while its owner is, so the tests wait
    // for the application's active window itself.
    void aboutIsOneWindowBroughtToTheFront() {
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // Activation is granted by the window system some time after the click, so the check is
        // repeated until it holds or times out.
        QTRY_COMPARE(QApplication::activeWindow(), about.get());
        form->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), about.get());
        int aboutWindows = 0;
        // Hidden windows are left out of the count. A second visible one would mean that the
        // second click built a new About window instead of raising the first.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TForm2*>(window) && window->isVisible()) ++aboutWindows;
        QCOMPARE(aboutWindows, 1);
        QCOMPARE(QApplication::focusWidget(), about->Button1);
        QVERIFY(form->isEnabled()); // not modal
        // A window of the main window's, not one of the desktop's own.
        QVERIFY(about->isWindow());
        // The transient parent is what ties the two native windows together for the window system.
        // Both handles exist by now, since both windows have been shown.
        QCOMPARE(about->windowHandle()->transientParent(), form->windowHandle());
    }

    void aboutComesBackFromMinimised() {
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        about->showMinimized();
        QVERIFY(about->isMinimized());
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // The minimised state must be gone as soon as the click returns, whereas becoming active
        // may take a while and is waited for below.
        QVERIFY(!about->isMinimized());
        QVERIFY(about->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), about.get());
    }

    void webPageButtonOpensTheProductPageAndHides() {
        TUrlRecorder recorder;
        // While this is set, http addresses opened through QDesktopServices go to the recorder and
        // no browser starts.
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        // Moved away from the designed 566, 394, so that the last check can tell a window that
        // kept its place from one that was placed anew.
        about->move(600, 420);
        QTest::keyClick(about->Button1, Qt::Key_Return);
        // Taken off ahead of the comparisons, because a failed one leaves the function at once and
        // the recorder goes out of scope with it.
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first().toString(),
                 QStringLiteral("http://www.example.org/article.asp?id=38"));
        QVERIFY(!about->isVisible());

        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(about->isVisible());
        // The button only hid the window; showing it again must keep the place the user gave it.
        QCOMPARE(about->pos(), QPoint(600, 420));
    }

    // Only a running event loop ends on the last window's close, so the closes happen
    // inside one; a guard ends the loop if the main window's close did not.
    void closingAboutKeepsTheApplicationAndClosingMainEndsIt() {
        QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
        // The value -1 means that the code in the timer never ran, which a plain 0 could not be
        // told from the wanted result.
        int closedWithAboutAlone = -1;
        bool aboutOpenAtTheEnd = false;
        // The zero timer fires once exec() below is running. Capturing by reference is sound
        // because exec() returns before these locals end.
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(form->Button2, Qt::LeftButton);
            about->close();
            closedWithAboutAlone = static_cast<int>(lastWindowClosed.count());
            // Opened again so that the main window closes while About is still visible: About must
            // not keep the application alive by itself.
            QTest::mouseClick(form->Button2, Qt::LeftButton);
            aboutOpenAtTheEnd = about->isVisible();
            form->close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        guard.start(10000);
        // main switched this off for all tests. It is on only around this loop and is set back
        // before the checks, so that a failed check cannot leave it on for the tests that follow.
        QApplication::setQuitOnLastWindowClosed(true);
        QApplication::exec();
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(closedWithAboutAlone, 0);
        QVERIFY(aboutOpenAtTheEnd);
        // One signal in all: none from closing About alone, one from closing the main window.
        QCOMPARE(lastWindowClosed.count(), 1);
        // A single-shot timer is no longer active once it has fired, so an active one shows that
        // the loop ended within the ten seconds by itself.
        QVERIFY(guard.isActive()); // the loop ended through the close, not the guard
    }
};

int main(int argc, char** argv) {
    // The application object must come before any widget and outlast them all. test is declared
    // after it and so is destroyed before it.
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false); // the test, not the windows, ends the run
    mysql::LoadClientLibrary();
    WindowsTest test;
    // qExec returns the number of failed tests. It is kept until the library has been released and
    // then becomes the exit status, 0 when all passed.
    const int status = QTest::qExec(&test, argc, argv);
    mysql::FreeClientLibrary();
    return status;
}

#include "windows_test.moc"
