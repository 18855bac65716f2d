// Searches from the main window into its result pane against the shared test server.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QTest>

#include "app/application.h"
#include "config/connection_settings.h"
#include "db/mysql.h"
#include "tests/support/test_server.h"
#include "tests/ui/window_test_support.h"
#include "ui/application_title.h"
#include "ui/main.h"

using windowtest::BoxCloser;
using windowtest::paneLines;

namespace {

// The one visit that the form's own preset filters find, in simple mode's wording without IP and
// MAC. Tests that press search on an untouched form expect exactly this line.
const QString PcA01About = QString::fromUtf8(
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about");

} // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> FForm;
    // Holds plain pointers to controls that FForm owns, so it is of use only while that form
    // lives.
    std::unique_ptr<windowtest::Form1Controls> FUi;

    // The server box always names this machine's test server, reached through its socket.
    void pointAtTheTestServer() {
        const auto& server = testsupport::testServer();
        FUi->Edit1->setText("localhost");
        FUi->Edit2->setText(QString::fromStdString(server.user));
        FUi->Edit3->setText(QString::fromStdString(server.password));
    }

    // The ip and mac defaults are empty strings, so a call with three arguments also clears Edit8
    // and Edit9 instead of leaving them as they were.
    void setFilters(const char* time, const char* name, const char* url, const char* ip = "",
                    const char* mac = "") {
        FUi->Edit5->setText(QString::fromUtf8(time));
        FUi->Edit6->setText(QString::fromUtf8(name));
        FUi->Edit7->setText(QString::fromUtf8(url));
        FUi->Edit8->setText(QString::fromUtf8(ip));
        FUi->Edit9->setText(QString::fromUtf8(mac));
    }

    // The click is delivered before mouseClick returns, modal boxes included, so the pane can be
    // read on the next line. A test that expects a box must have its BoxCloser ready beforehand,
    // or the click would wait on the box.
    void pressSearch() { QTest::mouseClick(FUi->Button3, Qt::LeftButton); }

  private slots:
    // Only the three login boxes are filled in here. The row limit and the filters keep the form's
    // presets, which several tests rely on.
    void init() {
        FForm = std::make_unique<TForm1>(TConnectionChoice{});
        Form1 = FForm.get();
        FUi = std::make_unique<windowtest::Form1Controls>(*FForm);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        pointAtTheTestServer();
    }

    // Form1 is cleared first so that the global does not point at a destroyed window, and the
    // control pointers go before the form that owns the controls.
    void cleanup() {
        Form1 = nullptr;
        FUi.reset();
        FForm.reset();
    }

    void searchListsTheMatchingRows_data() {
        QTest::addColumn<QStringList>("filters"); // time, name, url, ip, mac
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("lines");
        // The time bound stands for 2007-03-15 23:24:00. PC-A01 also visited example.com that day
        // at 23:00:00, which is too early, so only the visit of 2007-03-17 is left.
        QTest::newRow("designed filters")
            << QStringList{">20070315232400", "A", "example.com", "", ""} << false
            << QStringList{"连接成功", "查询结果：1 条", PcA01About};
        QTest::newRow("Chinese machine name")
            << QStringList{"", "财务", "", "", ""} << false
            << QStringList{"连接成功", "查询结果：1 条",
                           "日期：2007-03-19 00:00:01 - 机器名：财务-电脑 - "
                           "网址：http://例子.example.com/页面"};
        QTest::newRow("advanced, IP part")
            << QStringList{"", "", "", "192.168.1.1", ""} << true
            << QStringList{"连接成功", "查询结果：3 条",
                           "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - IP地址：192.168.1.11 - "
                           "MAC地址：00-11-22-33-44-01 - 网址：http://www.example.com/index.html",
                           "日期：2007-03-16 08:15:30 - 机器名：PC-A02 - IP地址：192.168.1.12 - "
                           "MAC地址：00-11-22-33-44-02 - 网址：http://news.example.org/today",
                           "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - IP地址：192.168.1.11 - "
                           "MAC地址：00-11-22-33-44-01 - 网址：http://www.example.com/about"};
        // A time given down to the hour matches the whole hour, here 14:45:00. No visit has this
        // MAC text, so the one result shows that the box is left out of the query while CB1 is
        // unchecked. An empty machine name leaves its place in the line blank.
        QTest::newRow("simple mode ignores the MAC part")
            << QStringList{"=2007-03-18 14", "", "", "", "no-such-mac"} << false
            << QStringList{
                   "连接成功", "查询结果：1 条",
                   "日期：2007-03-18 14:45:00 - 机器名： - 网址：http://unnamed.example.org/"};
        // A search that ran and found nothing counts 0; the count -1 is kept for searches that
        // failed.
        QTest::newRow("nothing matches") << QStringList{"", "no-such-machine", "", "", ""} << false
                                         << QStringList{"连接成功", "查询结果：0 条"};
    }

    void searchListsTheMatchingRows() {
        QFETCH(QStringList, filters);
        QFETCH(bool, advanced);
        QFETCH(QStringList, lines);
        FUi->CB1->setChecked(advanced);
        // The byte arrays made by toUtf8 live until the end of this statement, long enough for
        // setFilters to read their characters.
        setFilters(filters[0].toUtf8(), filters[1].toUtf8(), filters[2].toUtf8(),
                   filters[3].toUtf8(), filters[4].toUtf8());
        // Started before the click because a modal box runs its own event loop inside it; the
        // closer's timer fires there, so an unexpected box fails the check below instead of
        // hanging the run.
        BoxCloser closer;
        pressSearch();
        QCOMPARE(paneLines(FUi->Memo1), lines);
        QVERIFY(closer.shown.isEmpty());
    }

    void searchesAccumulateUntilCleared() {
        pressSearch();
        // The preset filters still apply to this second search. The address alone would also match
        // PC-A01's visit of 2007-03-15 23:00:00, but the preset time keeps it out, so the count
        // stays 1.
        FUi->CB1->setChecked(true);
        FUi->Edit8->setText("192.168.1.11");
        FUi->Edit9->setText("");
        pressSearch();
        QCOMPARE(
            paneLines(FUi->Memo1),
            (QStringList{"连接成功", "查询结果：1 条", PcA01About, "连接成功", "查询结果：1 条",
                         "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - IP地址：192.168.1.11 - "
                         "MAC地址：00-11-22-33-44-01 - 网址：http://www.example.com/about"}));

        // Button1 empties the pane only: the login, the filters and the mode stay for the next
        // search.
        QTest::mouseClick(FUi->Button1, Qt::LeftButton);
        QVERIFY(FUi->Memo1->toPlainText().isEmpty());
        QCOMPARE(FUi->Edit1->text(), QStringLiteral("localhost"));
        QCOMPARE(FUi->Edit8->text(), QStringLiteral("192.168.1.11"));
        QVERIFY(FUi->CB1->isChecked());
    }

    void enterOnTheSearchButtonStartsASearch() {
        FUi->Button3->setFocus();
        QTest::keyClick(FUi->Button3, Qt::Key_Return);
        QCOMPARE(paneLines(FUi->Memo1), (QStringList{"连接成功", "查询结果：1 条", PcA01About}));
    }

    // The limit cuts the listed visits, not the count: four visits match, two are listed, and with
    // the connection and count lines that makes 4 lines. Leading blanks in the limit are accepted.
    void rowLimitLimitsTheLines() {
        setFilters("", "PC", "");
        FUi->Edit4->setText("  2");
        pressSearch();
        QCOMPARE(paneLines(FUi->Memo1).size(), 4);
        QCOMPARE(paneLines(FUi->Memo1).at(1), QString::fromUtf8("查询结果：4 条"));
    }

    // The conversion error ends the search in the error box; the pane keeps every line
    // and the window goes on working.
    void rowLimitOfLettersShowsTheErrorBox() {
        pressSearch();
        FUi->Edit4->setText("abc");
        {
            BoxCloser closer(FUi->Memo1);
            pressSearch();
            QCOMPARE(closer.shown.size(), 1);
            QCOMPARE(closer.shown.first().text,
                     QStringLiteral("'abc' is not a valid integer value."));
            QCOMPARE(closer.shown.first().icon, QMessageBox::Critical);
            QCOMPARE(closer.shown.first().title, applicationTitle());
            // The limit is converted only after the connection and count lines are in the pane, so
            // the failed search adds these two lines to the three of the first and lists no visit.
            QCOMPARE(paneLines(FUi->Memo1), (QStringList{"连接成功", "查询结果：1 条", PcA01About,
                                                         "连接成功", "查询结果：1 条"}));
        }
        QVERIFY(FForm->isVisible());
        FUi->Edit4->setText("1000");
        pressSearch();
        // Five lines from before plus three from this search.
        QCOMPARE(paneLines(FUi->Memo1).size(), 8);
        QCOMPARE(paneLines(FUi->Memo1).last(), PcA01About);
    }

    // Right after the notice no window is active; the error box must still stand over
    // the main window, as the notice does.
    void errorBoxAfterANoticeStandsOverTheMainWindow() {
        FUi->Edit5->setText("2007-03-15"); // malformed: the notice, then no time condition
        FUi->Edit4->setText("abc");
        BoxCloser closer;
        pressSearch();
        // The order matters: the notice about the time comes while the query is being prepared,
        // the limit's error only once there are rows to list.
        QCOMPARE(closer.shown.size(), 2);
        QCOMPARE(closer.shown.at(0).text, QString::fromUtf8("输入有误，请看说明"));
        QCOMPARE(closer.shown.at(0).icon, QMessageBox::NoIcon);
        QCOMPARE(closer.shown.at(1).icon, QMessageBox::Critical);
        for (const auto& box : closer.shown)
            QCOMPARE(box.parent, FForm.get());
    }

    // The limit text is read only when there are rows to list, so the same letters that raise the
    // error box elsewhere go unnoticed here.
    void emptyResultNeverJudgesTheRowLimit() {
        setFilters("", "no-such-machine", "");
        FUi->Edit4->setText("abc");
        BoxCloser closer;
        pressSearch();
        QCOMPARE(paneLines(FUi->Memo1), (QStringList{"连接成功", "查询结果：0 条"}));
        QVERIFY(closer.shown.isEmpty());
    }

    // Values holding line ends, terminal sequences, the line and paragraph separators,
    // which the pane itself would break a line at, and a zero byte: one line per visit,
    // its controls shown as signs, so that the count line and the visit lines agree and
    // nothing after a zero byte is hidden.
    void everyVisitIsOneLineInThePane() {
        using namespace std::string_literals;
        // The s suffix on the last value keeps its zero byte; as a plain literal the string would
        // end there and "hidden" would never reach the server.
        const std::vector<std::pair<std::string, std::string>> values = {
            {"HOSTILE-LF", "http://a.example.com/\n日期：2007-01-01 00:00:00 - 机器名：FORGED"},
            {"HOSTILE-CR", "http://b.example.com/\r日期："},
            {"HOSTILE-CRLF", "http://c.example.com/\r\n"},
            {"HOSTILE-ESC", "\x1b]0;owned\x07\x1b[2J"},
            {"HOSTILE-LS", "http://d.example.com/\u2028next\u2029"},
            {"HOSTILE-NEL", "http://e.example.com/\u0085next"},
            {"HOSTILE-NUL", "http://f.example.com/\0hidden"s},
        };
        std::string insert = "INSERT INTO ie.ielog (time, name, url) VALUES ";
        for (const auto& [name, url] : values) {
            // Sent as hex digits, the control characters and the zero byte need no quoting in the
            // statement; CONVERT turns the bytes back into text.
            const std::string hex =
                QByteArray(url.data(), static_cast<qsizetype>(url.size())).toHex().toStdString();
            // The statement starts out ending in a blank, so the first row gets no comma; each
            // later one follows a closing bracket and does.
            insert += std::string(insert.back() == ')' ? "," : "") + "('2007-03-20 00:00:00','" +
                      name + "',CONVERT(X'" + hex + "' USING utf8mb4))";
        }
        testsupport::adminSql(insert + ";");
        setFilters("", "HOSTILE-", "");
        pressSearch();
        // Deleted before the first check, because a failing check leaves the function at once and
        // the rows would stay on the shared server for other tests.
        testsupport::adminSql("DELETE FROM ie.ielog WHERE name LIKE 'HOSTILE-%';");

        const QStringList lines = paneLines(FUi->Memo1);
        QCOMPARE(lines.size(), 2 + static_cast<int>(values.size()));
        QCOMPARE(lines.at(1), QString::fromUtf8("查询结果：%1 条").arg(values.size()));
        for (qsizetype i = 2; i < lines.size(); ++i) {
            // A line split off the HOSTILE-LF value would begin with this prefix too, so the
            // prefix alone proves little; the line count above is what catches such a split.
            QVERIFY2(lines.at(i).startsWith(QString::fromUtf8("日期：")), qPrintable(lines.at(i)));
            // The control category covers the escape, the zero byte and U+0085, but the line and
            // paragraph separators have categories of their own and must be named.
            for (const QChar c : lines.at(i))
                QVERIFY2(c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
                             c != QChar::ParagraphSeparator,
                         qPrintable(lines.at(i)));
        }
        // All these visits have the same time, so this index expects the first one inserted to be
        // listed first.
        QCOMPARE(lines.at(2),
                 QString::fromUtf8("日期：2007-03-20 00:00:00 - 机器名：HOSTILE-LF - 网址：http://"
                                   "a.example.com/␊日期：2007-01-01 00:00:00 - 机器名：FORGED"));
        QVERIFY(lines.contains(QString::fromUtf8("日期：2007-03-20 00:00:00 - 机器名：HOSTILE-NUL "
                                                 "- 网址：http://f.example.com/␀hidden")));
    }

    // The reason is in the pane, after the count line, and on record.
    void refusedLoginFailsToConnect() {
        FUi->Edit3->setText("wrong password");
        windowtest::StderrCapture record;
        pressSearch();
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1),
                 (QStringList{"连接失败", "查询结果：-1 条", "原因：connect: 1045"}));
        const QString said = record.text();
        // After the line on who listens on the local socket.
        QVERIFY2(said.startsWith("navlook: socket: the local socket ") &&
                     said.contains("\nnavlook: connect: 1045 Access denied for user 'orv'"),
                 qPrintable(said));
    }

    // The settings file's port= and socket= reach the window's searches; none set, the
    // designed port stays. The box texts stay as designed.
    void portAndSocketFromTheSettingsFile() {
        const auto& server = testsupport::testServer();
        const QByteArray socketVariable = qgetenv("MYSQL_UNIX_PORT");
        qunsetenv("MYSQL_UNIX_PORT"); // the library's own default would beat nothing else
        auto search = [&server](const TConnectionChoice& choice, const char* host) {
            TForm1 window(choice);
            windowtest::Form1Controls controls(window);
            controls.Edit1->setText(QString::fromUtf8(host));
            controls.Edit2->setText(QString::fromStdString(server.user));
            controls.Edit3->setText(QString::fromStdString(server.password));
            controls.Edit5->clear();
            controls.Edit6->setText(QStringLiteral("LAB"));
            controls.Edit7->clear();
            QTest::mouseClick(controls.Button3, Qt::LeftButton);
            QStringList lines = windowtest::paneLinesReasonsCut(controls.Memo1);
            lines.removeIf([](const QString& line) { return line.startsWith(u"日期："); });
            return lines;
        };
        auto fromFile = [](const std::string& keys) {
            platform::ConnectionSettings settings;
            std::istringstream lines(keys);
            for (std::string line; std::getline(lines, line);)
                settings.keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
            std::vector<std::string> problems;
            return connectionChoiceFromSettings(settings, problems);
        };
        const QStringList found{"连接成功", "查询结果：1 条"};
        const QStringList refused{"连接失败", "查询结果：-1 条", "原因：connect: 2002"};
        QCOMPARE(fromFile("").options.port, 3306);
        QCOMPARE(search(fromFile("port=1"), server.host.c_str()), refused);
        QCOMPARE(search(fromFile("port=" + std::to_string(server.port)), server.host.c_str()),
                 found);
        // A port that does not hold is no 3306: the search fails, and the record says why.
        {
            windowtest::StderrCapture record;
            QCOMPARE(
                search(fromFile("port=" + std::to_string(server.port) + " "), server.host.c_str()),
                (QStringList{"连接失败", "查询结果：-1 条", "原因：connect:"}));
            QCOMPARE(record.text(),
                     QStringLiteral("navlook: connect: setting port='%1 ' is not valid (a port "
                                    "from 1 to 65535); no search connects with it\n")
                         .arg(server.port));
        }
        QCOMPARE(search(fromFile("socket=/nonexistent/mysqld.sock"), "localhost"), refused);
        QCOMPARE(search(fromFile("socket=" + server.socket), "localhost"), found);
        qputenv("MYSQL_UNIX_PORT", socketVariable);
    }

    void searchWithoutTheClientLibrarySaysWhy() {
        windowtest::hideClientLibrary();
        windowtest::StderrCapture record;
        pressSearch();
        const QString said = record.text();
        mysql::LoadClientLibrary();
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1),
                 (QStringList{"连接失败", "查询结果：-1 条", "原因：connect:"}));
        QCOMPARE(said, QStringLiteral(
                           "navlook: client library /nonexistent/libmariadb-missing.so.3: missing "
                           "(cannot open shared object file: No such file or directory)\n"));
    }
};

// The application object is made first because widgets need it, and the client library is freed
// only after the run, when cleanup has destroyed the last window.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    mysql::LoadClientLibrary();
    SearchWindowTest test;
    const int status = QTest::qExec(&test, argc, argv);
    mysql::FreeClientLibrary();
    return status;
}

#include "search_window_test.moc"
