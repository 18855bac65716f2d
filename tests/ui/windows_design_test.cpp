// The two windows as designed: captions, the column heads, the controls' places and
// sizes, what a screen reader announces, the windows' sizes and places, and the designed
// faces' substitutes fitting their boxes.
#include <QAccessible>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "ui/product.h"

#include "tests/ui/window_test_support.h"

namespace {

// The column heads, built from their runs: heads, blanks and ideographic spaces.
QString designedColumnHeads() {
    // The runs add up to 3+10+4+9+7+29+3+5+5+1+4+22 = 102 characters, the length that
    // columnHeadsAreOneLineOf102Characters checks. Changing one run shifts the later heads, which
    // textsFitTheirBoxes measures against the filter boxes.
    const QChar ideographicSpace(0x3000);
    return QString::fromUtf8("日期：") + QString(10, u' ') + QString::fromUtf8("机器名：") +
           QString(9, u' ') + QString::fromUtf8("网址(包含)：") + QString(29, u' ') +
           QString::fromUtf8("\uFF29\uFF30\uFF1A") + QString(5, ideographicSpace) +
           QString(5, u' ') + QString(1, ideographicSpace) +
           QString::fromUtf8("\uFF2D\uFF21\uFF23\uFF1A") + QString(22, u' ');
}

// Tries the three kinds of control in turn. QAbstractButton covers both push buttons and the check
// box. Any other widget gives an empty string, so a row for the pane would compare nothing useful.
QString textOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return {};
}

} // namespace

class WindowsDesignTest : public windowtest::WindowsFixture {
    Q_OBJECT

  private slots:
    void captionsAreTheDesignedOnes_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("expected");
        // Both windows have a Button1 and a Label1, so the row's tag carries the window as well,
        // as in "main.Button1". Tags then stay distinct and a failure says which window it means.
        auto row = [](const char* window, const char* control, const char* expected) {
            QTest::newRow((QByteArray(window) + "." + control).constData())
                << QString(window) << QString(control) << QByteArray(expected);
        };
        row("main", "Button1", "清除结果");
        row("main", "Button2", "说明");
        row("main", "Button3", "搜索");
        // The bytes EF BC 9A are the fullwidth colon U+FF1A in UTF-8. The comparison is made on
        // bytes, so an ASCII colon in the caption fails the row.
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
        // The cast gives both branches of the conditional one type, QWidget*. Any window name
        // other than "main" selects the About window.
        QWidget* parent = window == "main" ? static_cast<QWidget*>(FForm) : FAbout;
        auto* widget = parent->findChild<QWidget*>(control);
        // findChild looks controls up by object name and gives null when none matches. QVERIFY
        // leaves the function then, before the pointer is used.
        QVERIFY(widget != nullptr);
        QCOMPARE(textOf(widget).toUtf8(), expected);
    }

    void windowCaptionsAndDefaultServer() {
        QCOMPARE(FForm->windowTitle(),
                 QStringLiteral("NAVLOOK - ORV - ") + QLatin1String(product::WebHost));
        QCOMPARE(FAbout->windowTitle(), QString::fromUtf8("关于"));
        // The designed default server must be a private LAN address.
        const QString host = FUi->Edit1->text();
        // The exact address is left open; only its prefix counts. The closing dots matter: without
        // the one in "10." an address beginning with 100 would pass too.
        QVERIFY2(host.startsWith("192.168.") || host.startsWith("10."), qPrintable(host));
    }

    void columnHeadsAreOneLineOf102Characters() {
        const QString heads = FUi->Label5->text();
        // size() counts UTF-16 units, and each character of the heads takes one unit, so 102 is
        // also the number of characters.
        QCOMPARE(heads.size(), 102);
        QCOMPARE(heads, designedColumnHeads());
        // The ideographic spaces are the run of five after the IP head and the single one before
        // the MAC head. An ordinary blank in place of one would keep the length at 102 but change
        // the width.
        QCOMPARE(heads.count(QChar(0x3000)), 6);
        QCOMPARE(heads.count(QChar(0xFF1A)), 5);
        // The blanks are 10 + 9 + 29 + 5 + 22 = 75.
        QCOMPARE(heads.count(u' '), 75);
    }

    void controlsStandWhereDesigned_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        struct Row {
            const char* window;
            const char* control;
            int x, y, w, h;
        };
        // Each row is x, y, width and height inside the parent window. CB1 reaches from 400 to 400
        // + 161 = 561 and so runs under Edit4, which begins at 552; textsFitTheirBoxes checks that
        // its caption stops short of that.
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
        for (const Row& r : rows)
            QTest::newRow((QByteArray(r.window) + "." + r.control).constData())
                << QString(r.window) << QString(r.control) << QRect(r.x, r.y, r.w, r.h);
    }

    void controlsStandWhereDesigned() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        QWidget* parent = window == "main" ? static_cast<QWidget*>(FForm) : FAbout;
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
        // The label argument is optional. Rows that leave it out make no statement about label
        // relations, so the test does not check them there.
        auto row = [](const char* window, const char* control, const char* name,
                      QAccessible::Role role, const char* label = "") {
            QTest::newRow((QByteArray(window) + "." + control).constData())
                << QString(window) << QString(control) << QString::fromUtf8(name)
                << static_cast<int>(role) << QString(label);
        };
        // The announced name need not be the visible caption: Label1 shows only "IP：", while its
        // box is announced as 服务器IP. The relation to the label is checked separately from the
        // name.
        row("main", "Edit1", "服务器IP", QAccessible::EditableText, "Label1");
        row("main", "Edit2", "用户名", QAccessible::EditableText, "Label2");
        row("main", "Edit3", "密码", QAccessible::EditableText, "Label3");
        row("main", "Edit4", "显示行数", QAccessible::EditableText);
        row("main", "Edit5", "日期", QAccessible::EditableText);
        row("main", "Edit6", "机器名", QAccessible::EditableText);
        row("main", "Edit7", "网址(包含)", QAccessible::EditableText);
        row("main", "Edit8", "IP地址", QAccessible::EditableText);
        row("main", "Edit9", "MAC地址", QAccessible::EditableText);
        // The check box's caption also carries 显示行数, which describes the row-limit box beside it.
        // Its announced name therefore stops at 高级检索, and Edit4 is announced with the other half.
        row("main", "CB1", "高级检索", QAccessible::CheckBox);
        row("main", "Memo1", "查询结果", QAccessible::EditableText);
        row("main", "Button1", "清除结果", QAccessible::Button);
        row("main", "Button2", "说明", QAccessible::Button);
        row("main", "Button3", "搜索", QAccessible::Button);
        row("about", "Button1", "进入官网", QAccessible::Button);
        // The windows themselves (no control), by their captions.
        row("main", "", "NAVLOOK - ORV - www.example.org", QAccessible::Window);
        row("about", "", "关于", QAccessible::Window);
    }

    void accessibleNamesAndRoles() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, labelledBy);
        QWidget* parent = window == "main" ? static_cast<QWidget*>(FForm) : FAbout;
        // An empty control name stands for the window itself, as in the last two rows of the
        // table.
        auto* widget = control.isEmpty() ? parent : parent->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        // Qt keeps ownership of the interface, so the test must not delete it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(static_cast<int>(accessible->role()), role);
        // Checked in both directions: Edit3 must be marked as a password box, and no other row's
        // widget may be.
        QCOMPARE(accessible->state().passwordEdit, control == "Edit3");
        if (!labelledBy.isEmpty()) {
            QStringList labels;
            for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
                labels.append(other->object()->objectName());
            // The whole list is compared, so a second label attached to the same box fails just as
            // a missing one does.
            QCOMPARE(labels, QStringList{labelledBy});
        }
    }

    void windowsHaveTheirDesignedSizeAndPlace() {
        // For a window, size() leaves the frame out while pos() is the frame's top-left corner.
        // The two expectations therefore do not describe one rectangle.
        QCOMPARE(FForm->size(), QSize(645, 453));
        QCOMPARE(FForm->pos(), QPoint(360, 225));
        QCOMPARE(FAbout->size(), QSize(231, 108));
        QCOMPARE(FAbout->pos(), QPoint(566, 394));
    }

    void enlargingTheWindowMovesNothing() {
        QList<QPair<QWidget*, QRect>> before;
        for (QWidget* child : FForm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            before.append({child, child->geometry()});
        FForm->resize(1000, 800);
        // A layout would move them on a posted request: every one posted is handled here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const auto& [child, geometry] : before)
            QCOMPARE(child->geometry(), geometry);
    }

    // The designed faces are substituted: every caption must still fit its box, and each
    // column head must stand over the filter box it names.
    void textsFitTheirBoxes() {
        for (QWidget* window : {static_cast<QWidget*>(FForm), static_cast<QWidget*>(FAbout)}) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                const int width = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(width <= label->width(),
                         qPrintable(label->objectName() + ": " + QString::number(width)));
                QVERIFY(label->fontMetrics().height() <= label->height());
            }
            // Eight pixels are kept for the button's border, so a button 75 wide leaves 67 for its
            // caption and the About window's, 81 wide, leaves 73.
            for (QPushButton* button : window->findChildren<QPushButton*>())
                QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <=
                             button->width(),
                         qPrintable(button->objectName()));
        }
        // Each edit box shows its designed text whole.
        for (QLineEdit* box : FForm->findChildren<QLineEdit*>()) {
            QStyleOptionFrame option;
            option.initFrom(box);
            // initFrom copies the box's rectangle and state but sets no line width. The style
            // needs that width to work out the contents rectangle, so it is asked for and filled
            // in here.
            option.lineWidth =
                box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
            const QRect contents =
                box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
            const int room = contents.width() - 2 * 2; // the box's own margin each side
            // A password box paints its mask and not its text, so the mask is what gets measured.
            // With the designed empty password the width is 0.
            const QString shown = box->echoMode() == QLineEdit::Password
                                      ? QString(box->text().size(), u'*')
                                      : box->text();
            QVERIFY2(box->fontMetrics().horizontalAdvance(shown) <= room,
                     qPrintable(box->objectName() + ": " +
                                QString::number(box->fontMetrics().horizontalAdvance(shown)) +
                                " in " + QString::number(room)));
        }
        // The check box's caption must end before the row-limit box that overlaps it.
        QStyle* style = FUi->CB1->style();
        // The caption is painted after the indicator and a gap, not at the check box's left edge.
        // From 400 to Edit4 at 552 there are 152 pixels for all three together.
        const int captionEnd = FUi->CB1->x() + style->pixelMetric(QStyle::PM_IndicatorWidth) +
                               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                               FUi->CB1->fontMetrics().horizontalAdvance(FUi->CB1->text());
        QVERIFY2(captionEnd < FUi->Edit4->x(), qPrintable(QString::number(captionEnd)));
        const QString heads = FUi->Label5->text();
        const QFontMetrics metrics = FUi->Label5->fontMetrics();
        const struct {
            const char* head;
            QLineEdit* box;
        } columns[] = {{"日期：", FUi->Edit5},
                       {"机器名：", FUi->Edit6},
                       {"网址(包含)：", FUi->Edit7},
                       {"\uFF29\uFF30\uFF1A", FUi->Edit8},
                       {"\uFF2D\uFF21\uFF23\uFF1A", FUi->Edit9}};
        for (const auto& column : columns) {
            const QString head = QString::fromUtf8(column.head);
            // The width of everything before the head, added to the label's own x, gives the pixel
            // where the head begins. The first head has nothing before it, so it begins at 58.
            const int left =
                FUi->Label5->x() + metrics.horizontalAdvance(heads.left(heads.indexOf(head)));
            const int middle = left + metrics.horizontalAdvance(head) / 2;
            // Only the head's middle has to lie over the box, so its ends may overhang. For Edit5,
            // at 32 and 95 wide, right() is 126 and the middle must fall strictly between 32 and
            // 126.
            QVERIFY2(middle > column.box->x() && middle < column.box->geometry().right(),
                     qPrintable(column.box->objectName() + ": " + QString::number(middle)));
        }
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<WindowsDesignTest>(argc, argv);
}

#include "windows_design_test.moc"
