// The window's long listings, against a server of the test's own: every line in the
// server's order behind its count line, although the pane takes them in batches while
// the rows still arrive; a server killed once lines are on their way to the pane, or a
// listing larger than the memory left, leaves only the failure lines; and where no
// thread can be had, the search lists the same.
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <pthread.h>

#include <QTest>

#include "app/application.h"
#include "db/mysql.h"
#include "platform/memory.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/recording.h"
#include "tests/support/address_space.h"
#include "tests/ui/window_test_support.h"
#include "ui/main.h"
#include "ui/pane_search.h"

using windowtest::paneLines;

namespace {

// Enough rows for several of the pane's batches (about 100 characters a line).
constexpr int Rows = 8 * 25000;
// The row at which the server stops sending, in the log that breaks off.
constexpr int StallingRow = 180000;

// The lines of every row as the search gives them to a sink of lines, one by one.
class TCollectedLines final : public TLineListing {
  public:
    void Add(const std::string& line) override { lines.append(QString::fromStdString(line)); }
    QStringList lines;
};

// Makes every later thread ask for a stack larger than the address space, so that none
// can be had; puts the default back as it goes.
class NoThreadToBeHad {
  public:
    NoThreadToBeHad() {
        pthread_getattr_default_np(&FBefore);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~NoThreadToBeHad() {
        pthread_setattr_default_np(&FBefore);
        pthread_attr_destroy(&FBefore);
    }
    NoThreadToBeHad(const NoThreadToBeHad&) = delete;
    NoThreadToBeHad& operator=(const NoThreadToBeHad&) = delete;

  private:
    pthread_attr_t FBefore;
};

} // namespace

class SearchWindowStreamTest : public windowtest::WindowsFixture {
    Q_OBJECT

    std::unique_ptr<reliability::PrivateServer> FServer;

    void searchEveryRow() {
        FUi->Edit1->setText("localhost");
        FUi->Edit2->setText("orv");
        FUi->Edit3->setText("navlook-test");
        FUi->Edit4->setText(QString::number(Rows));
        for (QLineEdit* filter : {FUi->Edit5, FUi->Edit6, FUi->Edit7})
            filter->clear();
        FUi->Memo1->clear();
        QTest::mouseClick(FUi->Button3, Qt::LeftButton);
    }

    // The same search, its lines collected one by one.
    QStringList expectedLines() {
        TCollectedLines sink;
        TSearchRequest request = reliability::localRequest();
        request.RowLimitText = std::to_string(Rows);
        RunSearch(request, sink, [](const std::string&) {});
        return sink.lines;
    }

  private slots:
    void initTestCase() {
        FServer = std::make_unique<reliability::PrivateServer>("window-stream");
        FServer->sql("USE ie; RENAME TABLE ielog TO ielog_rows;"
                     "INSERT INTO ielog_rows (time, name, url, ip, mac) SELECT time, name, url, "
                     "ip, mac FROM ielog_rows, seq_1_to_24999;"
                     "CREATE VIEW ielog AS SELECT * FROM ielog_rows;");
        reliability::pointClientAt(FServer->socket());
    }
    void cleanupTestCase() {
        mysql::FreeClientLibrary();
        FServer.reset();
    }

    // A listing larger than the address space left to the window ends as a result that
    // broke off, wherever the memory ran out (the lines on their way, the pane's text),
    // with the pane's earlier lines kept and nothing raised. Into a pane that is not
    // shown: Qt's own painting cannot do without the threads it may then lack. It runs
    // first, before another listing has left freed memory behind that the limit, which
    // counts what the process has mapped, would not count.
    void listingLargerThanTheMemoryLeftEndsWithTheFailure() {
        if (testsupport::UnderAddressSanitizer)
            QSKIP("AddressSanitizer keeps an address space of its own");
        TSearchRequest request = reliability::localRequest();
        request.RowLimitText = std::to_string(Rows);
        TConnectionOptions options;
        options.port = SearchPort;
        for (const std::size_t spareMib : {16, 32, 48, 64}) {
            QPlainTextEdit pane;
            pane.setPlainText(QStringLiteral("typed"));
            platform::returnFreedMemory(); // no block freed earlier serves the listing
            {
                const testsupport::AddressSpaceSpare spare(spareMib << 20);
                runPaneSearch(request, options, pane, [](const std::string&) {}, {});
            }
            QCOMPARE(paneLines(&pane),
                     (QStringList{QStringLiteral("typed"), QString::fromUtf8("连接成功"),
                                  QString::fromUtf8("查询结果：-1 条")}));
        }
    }

    void everyRowBehindItsCountLine() {
        const QStringList expected = expectedLines();
        QCOMPARE(expected.size(), Rows + 2);
        QCOMPARE(expected[1], QString::fromUtf8("查询结果：200000 条"));
        searchEveryRow();
        QVERIFY(paneLines(FUi->Memo1) == expected);
    }

    // A statement that the server refuses: its number and words follow the count line.
    void refusedStatementSaysWhy() {
        FServer->sql("USE ie; CREATE TABLE gone (id INT, time TEXT, name TEXT, url TEXT, ip TEXT, "
                     "mac TEXT); CREATE OR REPLACE VIEW ielog AS SELECT * FROM gone;"
                     "ALTER TABLE gone DROP COLUMN url;");
        searchEveryRow();
        FServer->sql(
            "USE ie; CREATE OR REPLACE VIEW ielog AS SELECT * FROM ielog_rows; DROP TABLE gone;");
        QCOMPARE(windowtest::paneLinesReasonsCut(FUi->Memo1),
                 (QStringList{QString::fromUtf8("连接成功"), QString::fromUtf8("查询结果：-1 条"),
                              QString::fromUtf8("原因：query: 1356")}));
    }

    // The search on the window's thread alone, into a pane that is not shown: Qt's own
    // painting cannot do without threads of its own.
    void withoutAThreadTheSameLines() {
        TSearchRequest request = reliability::localRequest();
        request.RowLimitText = std::to_string(Rows);
        QPlainTextEdit pane;
        pane.setPlainText(QStringLiteral("typed"));
        QStringList expected = expectedLines();
        expected.prepend(QStringLiteral("typed"));
        {
            const NoThreadToBeHad noThread;
            QVERIFY_THROWS_EXCEPTION(std::system_error, std::thread([] {}).join());
            TConnectionOptions options;
            options.port = SearchPort;
            runPaneSearch(request, options, pane, [](const std::string&) {}, {});
        }
        QVERIFY(paneLines(&pane) == expected);
    }

    // The server stops before its last rows, after most of them are on their way to the
    // pane, and is killed there: what reached the pane goes again.
    void serverKilledAfterLinesReachedThePane() {
        FServer->sql("USE ie; CREATE OR REPLACE VIEW ielog AS SELECT * FROM ielog_rows WHERE "
                     "IF(id = " +
                     std::to_string(StallingRow) + ", SLEEP(60), 0) = 0;");
        std::thread killer([this] {
            for (int i = 0; i < 1200; ++i) {
                const std::string sleeping =
                    FServer->sql("SELECT COUNT(*) FROM information_schema.processlist WHERE "
                                 "user = 'orv' AND state = 'User sleep';");
                if (sleeping.find('1') != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            FServer->kill();
        });
        searchEveryRow();
        killer.join();
        const QStringList lines = windowtest::paneLinesReasonsCut(FUi->Memo1);
        QCOMPARE(lines.mid(0, 2), (QStringList{QString::fromUtf8("连接成功"),
                                               QString::fromUtf8("查询结果：-1 条")}));
        // The connection lost (2013), at whichever step the library noticed it.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[2].endsWith(u": 2013"), qPrintable(lines[2]));
    }
};

int main(int argc, char** argv) {
    return windowtest::runWindowTest<SearchWindowStreamTest>(argc, argv);
}

#include "search_window_stream_test.moc"
