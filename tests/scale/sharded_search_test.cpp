// The same searches against one server and against a Spider front-end that shards ielog
// over three back-ends, both holding the same rows: the same lines, in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "search/search_run.h"
#include "tests/scale/topology.h"
#include "tests/search/search_recording.h"

using scale::readerRequest;
using scale::rootCount;
using scale::rootSql;
using scale::searchThrough;
using scale::serverDir;

namespace {

const std::vector<std::string> Backends = {"back1", "back2", "back3"};

std::string single() {
    return serverDir("single");
}
std::string frontEnd() {
    return serverDir("sharded", "front");
}

// 300 rows beside the fixture's: 50 distinct lines six times each, so that a row lost or
// listed twice by one shard changes the multiset of lines.
const char* const MoreRows =
    "INSERT INTO ie.ielog (time, name, url, ip, mac) SELECT "
    "TIMESTAMPADD(HOUR, seq % 50, '2007-03-20 00:00:00'), CONCAT('PC-C', seq % 5), "
    "CONCAT('http://www.example.com/', seq % 10, '.html'), CONCAT('192.168.3.', seq % 5), "
    "CONCAT('00-11-22-33-55-0', seq % 5) FROM ie.seq_1_to_300;";

// A user who may read only one column of ielog: "select *" is refused.
const char* const OneColumnUser =
    "CREATE USER 'navlook_one_column'@'localhost' IDENTIFIED BY 'one-column';"
    "GRANT SELECT (id) ON ie.ielog TO 'navlook_one_column'@'localhost';";

// What a search showed: its other lines in order, and its result lines sorted, as no
// order is asked of the server.
struct Shown {
    std::vector<std::string> lines;
    std::vector<std::string> rows;
    bool operator==(const Shown&) const = default;
};

Shown shown(const std::vector<std::string>& events) {
    Shown s;
    for (const std::string& e : events)
        (e.rfind("日期：", 0) == 0 ? s.rows : s.lines).push_back(e);
    std::sort(s.rows.begin(), s.rows.end());
    return s;
}

struct FilterCase {
    const char* label;
    void (*set)(TSearchRequest&);
    bool rejected = false; // the server refuses the statement
};

const std::vector<FilterCase>& filterCases() {
    static const std::vector<FilterCase> cases = {
        {"every row", [](TSearchRequest&) {}},
        {"time after", [](TSearchRequest& r) { r.TimeFilter = ">20070317000000"; }},
        {"time before", [](TSearchRequest& r) { r.TimeFilter = "<20070321000000"; }},
        {"time contains", [](TSearchRequest& r) { r.TimeFilter = "=2007-03-2"; }},
        {"time filter rejected: the notice, then every row",
         [](TSearchRequest& r) { r.TimeFilter = "2007"; }},
        {"name", [](TSearchRequest& r) { r.NameFilter = "PC-"; }},
        {"name in Chinese", [](TSearchRequest& r) { r.NameFilter = "财务"; }},
        {"url", [](TSearchRequest& r) { r.UrlFilter = ".html"; }},
        {"a typed percent sign", [](TSearchRequest& r) { r.UrlFilter = "100%"; }},
        {"ip", [](TSearchRequest& r) { r.IpFilter = "192.168.3.1"; }},
        {"mac", [](TSearchRequest& r) { r.MacFilter = "55-04"; }},
        {"every filter",
         [](TSearchRequest& r) {
             r.TimeFilter = ">20070320000000";
             r.NameFilter = "PC-C";
             r.UrlFilter = "/3";
             r.IpFilter = "3.3";
             r.MacFilter = "-03";
         }},
        {"no row matches", [](TSearchRequest& r) { r.NameFilter = "no such machine"; }},
        {"statement refused",
         [](TSearchRequest& r) {
             r.User = "navlook_one_column";
             r.Password = "one-column";
         },
         true},
    };
    return cases;
}

class ShardedSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const std::string& server : {single(), frontEnd()})
            rootSql(server, std::string(MoreRows) + OneColumnUser);
    }
};

} // namespace

TEST_F(ShardedSearch, TheRowsAreSpreadOverEveryBackend) {
    long long total = 0;
    for (const std::string& b : Backends) {
        const long long rows = rootCount(serverDir("sharded", b), "SELECT COUNT(*) FROM ie.ielog;");
        EXPECT_GT(rows, 50) << b;
        total += rows;
    }
    EXPECT_EQ(total, rootCount(single(), "SELECT COUNT(*) FROM ie.ielog;"));
}

TEST_F(ShardedSearch, SameCountAndLinesAsOneServer) {
    for (const FilterCase& c : filterCases()) {
        for (bool advanced : {false, true}) {
            TSearchRequest request = readerRequest();
            c.set(request);
            request.Advanced = advanced;
            const Shown alone = shown(searchThrough(single(), request));
            const Shown sharded = shown(searchThrough(frontEnd(), request));
            const std::string label = std::string(c.label) + (advanced ? ", advanced" : ", plain");
            EXPECT_EQ(sharded, alone) << label;
            ASSERT_GE(alone.lines.size(), 2u) << label;
            EXPECT_EQ(alone.lines.front(), ConnectedLine) << label;
            EXPECT_EQ(countOfSearch(alone.lines) == -1, c.rejected) << label;
            EXPECT_EQ(alone.rows.size(),
                      static_cast<std::size_t>(std::max(0LL, countOfSearch(alone.lines))))
                << label;
        }
    }
}

// The server counts and sends only the listed rows: through the front-end as through one
// server, a limited search shows the count and the first lines of the unlimited one.
TEST_F(ShardedSearch, LimitedListingsAreTheFirstRowsOfTheUnlimitedOne) {
    for (const std::string& server : {single(), frontEnd()}) {
        for (const FilterCase& c : filterCases()) {
            TSearchRequest request = readerRequest();
            c.set(request);
            if (c.rejected || request.TimeFilter == "2007" ||
                request.NameFilter == "no such machine")
                continue;
            scale::expectLimitsAgreeWithEveryRow(
                server, request, std::string(c.label) + (server == single() ? "" : ", sharded"));
        }
    }
}

// Last in this program: the back-end stays down for the rest of the topology's life.
TEST_F(ShardedSearch, ABackendDownFailsTheStatementNeverAPartialCount) {
    TSearchRequest request = readerRequest();
    request.NameFilter = "PC-";
    ASSERT_GT(countOfSearch(searchThrough(frontEnd(), request)), 0);

    scale::stopServer(serverDir("sharded", "back2"));
    for (bool advanced : {false, true}) {
        request.Advanced = advanced;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(searchThrough(frontEnd(), request),
                  (std::vector<std::string>{ConnectedLine, "查询结果：-1 条"}))
            << (advanced ? "advanced" : "plain");
        // Loose: only to show that the front-end gives up on the back-end.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    }
}
