// The window's search against servers that keep it busy without falling silent (a
// dripping greeting, rows dripped a byte a second, rows without end): each ends at the
// settings' search_timeout with the failure lines, and the window works on.
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTest>

#include "app/application.h"
#include "config/connection_settings.h"
#include "db/mysql.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/stall_server.h"
#include "tests/support/program_run.h"
#include "tests/ui/window_test_support.h"
#include "ui/main.h"

using reliability::Stall;
using windowtest::paneLines;

Q_DECLARE_METATYPE(Stall)

class SearchDeadlineTest : public QObject {
    Q_OBJECT

    std::string FFolder;

  private slots:
    void initTestCase() { FFolder = testsupport::makeTempFolder("navlook-window-deadline"); }
    void cleanupTestCase() { testsupport::removeFolder(FFolder); }

    void busyServersEndAtTheDeadline_data() {
        QTest::addColumn<Stall>("stall");
        QTest::addColumn<QStringList>("lines");
        // The reason lines, cut after the step (and the number), of which the last line is one.
        QTest::addColumn<QStringList>("reasons");
        const QStringList failed{"连接失败", "查询结果：-1 条"};
        const QStringList rejected{"连接成功", "查询结果：-1 条"};
        const QStringList deadline{"原因：deadline:"};
        QTest::newRow("a greeting dripped") << Stall::drippedGreeting << failed << deadline;
        QTest::newRow("rows dripped a byte a second") << Stall::drippedRows << rejected << deadline;
        // The test runs in a small address space: the rows end at the deadline or in the
        // client library's own memory failure.
        QTest::newRow("rows without end") << Stall::endlessRows << rejected
                                          << QStringList{"原因：deadline:", "原因：fetch: 2008"};
        QTest::newRow("an OK packet in answer to the select")
            << Stall::okToSelect << rejected << QStringList{"原因：query:"};
    }

    void busyServersEndAtTheDeadline() {
        QFETCH(Stall, stall);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, reasons);
        reliability::StallServer server(stall, FFolder + "/stall.sock");
        reliability::pointClientAt(server.socket());
        // As the application builds the window's connection from the settings file.
        platform::ConnectionSettings settings;
        settings.keys = {{"search_timeout", "3"}};
        std::vector<std::string> problems;
        TForm1 form(connectionChoiceFromSettings(settings, problems));
        Form1 = &form;
        const windowtest::Form1Controls ui(form);
        form.show();
        ui.Edit1->setText("localhost");
        ui.Edit2->setText("orv");
        ui.Edit3->setText("pw");
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(ui.Button3, Qt::LeftButton);
        qInfo("measured: %.2f s with search_timeout=3", clock.elapsed() / 1000.0);
        Form1 = nullptr;
        QStringList shown = windowtest::paneLinesReasonsCut(ui.Memo1);
        QVERIFY2(!shown.isEmpty() && reasons.contains(shown.last()), qPrintable(shown.join(u'|')));
        shown.removeLast();
        QCOMPARE(shown, lines);
        // Loose: it ended, and not at some wait of its own far beyond the deadline.
        QVERIFY(clock.elapsed() < 40'000);
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    SearchDeadlineTest test;
    const int status = QTest::qExec(&test, argc, argv);
    mysql::FreeClientLibrary();
    return status;
}

#include "search_deadline_test.moc"
