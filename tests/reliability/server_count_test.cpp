// The server counts the matches and sends only the rows that a search lists: what crosses
// the network, the one view of the table that the count and the listing share while the
// logging software inserts rows, and the read-only account that is all a search needs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/connection_options.h"
#include "db/mysql.h"
#include "platform/integer_conversion.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/search/search_recording.h"
#include "tests/support/program_run.h"
#include "tests/support/test_server.h"

using namespace reliability;

namespace {

constexpr long long Slack = 64 * 1024;

class ServerCount : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new PrivateServer("server-count");
        mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        delete server;
        server = nullptr;
    }

    static std::vector<std::string> search(TSearchRequest request, const std::string& rowLimit) {
        request.RowLimitText = rowLimit;
        TConnectionOptions options;
        options.socket = server->socket();
        SearchRecording recording;
        RunSearch(request, options, recording, recording.Notify());
        return recording.events;
    }
    static long long bytesSent() {
        const std::string status = server->sql("show global status like 'Bytes_sent';");
        return std::stoll(status.substr(status.find('\t') + 1));
    }
    // What the server sent for one search, without the status queries around it.
    static long long bytesFor(const TSearchRequest& request, const std::string& rowLimit) {
        const long long first = bytesSent();
        const long long ownCost = bytesSent() - first;
        const long long before = bytesSent();
        try {
            search(request, rowLimit);
        } catch (const platform::EConvertError&) {
            // raised after the count, as for the window's error box
        }
        return bytesSent() - before - ownCost;
    }

    static inline PrivateServer* server = nullptr;
};

TSearchRequest reader() {
    TSearchRequest r;
    r.Host = "localhost";
    r.User = "orv";
    r.Password = "navlook-test";
    return r;
}

// The urls of a listing's lines.
std::vector<std::string> urlsOf(const std::vector<std::string>& events) {
    std::vector<std::string> urls;
    const std::string mark = "网址：";
    for (const std::string& e : events)
        if (e.rfind("日期：", 0) == 0) urls.push_back(e.substr(e.find(mark) + mark.size()));
    return urls;
}

// Only the listed rows cross the network, and no row at all for a count alone; every
// row is still one pass, which sends them all.
TEST_F(ServerCount, TheServerSendsOnlyTheListedRows) {
    const std::string fill = std::string("'") + std::getenv("NAVLOOK_SOURCE_DIR") +
                             "/scripts/generate-visits' '" + server->socket() + "' 100000";
    ASSERT_EQ(std::system((fill + " >/dev/null").c_str()), 0);
    const long long listedBytes = std::stoll(
        server->sql("select sum(length(id) + length(time) + length(name) + length(url) + "
                    "length(ip) + length(mac)) from (select * from ie.ielog limit 1000) t;"));
    const long long everyRowBytes = std::stoll(
        server->sql("select sum(length(id) + length(time) + length(name) + length(url) + "
                    "length(ip) + length(mac)) from ie.ielog;"));

    EXPECT_LT(bytesFor(reader(), "0"), Slack);
    EXPECT_LT(bytesFor(reader(), "abc"), Slack) << "a limit that does not convert lists nothing";
    EXPECT_LT(bytesFor(reader(), "1000"), listedBytes + Slack);
    TSearchRequest aTenth = reader();
    aTenth.NameFilter = "PC-";
    EXPECT_LT(bytesFor(aTenth, "1000"), listedBytes + Slack);
    EXPECT_GT(bytesFor(reader(), std::to_string(INT32_MAX)), everyRowBytes);
}

// An account that may do nothing but read ielog searches at every limit as the suite's
// reader does.
TEST_F(ServerCount, AnAccountThatMayOnlyReadTheTableSearchesAtEveryLimit) {
    server->sql("truncate table ie.ielog;"
                "insert into ie.ielog (time, name, url, ip, mac) select "
                "timestampadd(minute, seq, '2026-12-01 00:00:00'), concat('PC-', seq % 7), "
                "concat('http://www.example.com/', seq), '192.168.1.1', '00-11-22-33-44-55' "
                "from ie.seq_1_to_50;"
                "drop user if exists 'navlook_table_only'@'localhost';"
                "create user 'navlook_table_only'@'localhost' identified by 'table-only';"
                "grant select on ie.ielog to 'navlook_table_only'@'localhost';");
    TSearchRequest tableOnly = reader();
    tableOnly.User = "navlook_table_only";
    tableOnly.Password = "table-only";
    for (const std::string limit : {"0", "1", "50", "51", "2147483647"}) {
        const std::vector<std::string> shown = search(tableOnly, limit);
        EXPECT_EQ(shown, search(reader(), limit)) << "limit " << limit;
        EXPECT_EQ(countOfSearch(shown), 50) << "limit " << limit;
    }
}

// A writer inserts visits while searches run. Its rows take the ids between the ones that
// stood before, so they come in the middle of the listing's order: a listing read from a
// later view than its count would show new rows in place of counted ones. Each search
// must show one view: every earlier row, and the first of the new ones, as many as the
// count says.
TEST_F(ServerCount, CountAndListingComeFromOneViewWhileRowsAreInserted) {
    constexpr int Earlier = 2000;
    constexpr int Inserted = 40000;
    server->sql("truncate table ie.ielog;"
                "insert into ie.ielog (id, time, name, url, ip, mac) select 2 * seq, "
                "'2026-12-01 00:00:00', 'PC-1', concat('earlier/', 2 * seq), '192.168.1.1', "
                "'00-11-22-33-44-55' from ie.seq_1_to_" +
                std::to_string(Earlier) + ";");
    const std::string folder = testsupport::makeTempFolder("navlook-server-count");
    const std::string script = folder + "/writer.sql";
    {
        std::FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < Inserted; ++i)
            std::fprintf(file,
                         "insert into ie.ielog (id, time, name, url, ip, mac) values (%d, "
                         "'2026-12-01 00:00:00', 'PC-1', 'new/%d', '192.168.1.1', "
                         "'00-11-22-33-44-55');\n",
                         2 * i + 1, i);
        std::fclose(file);
    }
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        execlp("sh", "sh", "-c",
               ("exec mariadb --no-defaults -uroot --socket='" + server->socket() + "' < '" +
                script + "' >/dev/null 2>&1")
                   .c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }

    int searches = 0;
    int duringInserts = 0;
    while (searches < 200) {
        const std::vector<std::string> shown = search(reader(), "1000000");
        ++searches;
        const long long count = countOfSearch(shown);
        ASSERT_GE(count, Earlier);
        const std::vector<std::string> urls = urlsOf(shown);
        ASSERT_EQ(static_cast<long long>(urls.size()), count);
        std::set<std::string> expected;
        for (int i = 1; i <= Earlier; ++i)
            expected.insert("earlier/" + std::to_string(2 * i));
        for (long long i = 0; i < count - Earlier; ++i)
            expected.insert("new/" + std::to_string(i));
        ASSERT_EQ(std::set<std::string>(urls.begin(), urls.end()), expected)
            << "search " << searches << " of count " << count;
        if (count > Earlier && count < Earlier + Inserted) ++duringInserts;
        if (count == Earlier + Inserted) break;
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    testsupport::removeFolder(folder);
    EXPECT_GT(duringInserts, 5) << "too few searches ran while the writer inserted";
}

} // namespace
