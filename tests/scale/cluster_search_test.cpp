// Searches through the nodes of a three-node Galera cluster: what one node was given is
// found through the others, and a node that is down fails its searches alone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "search/search_run.h"
#include "tests/scale/topology.h"
#include "tests/search/search_recording.h"

using scale::readerRequest;
using scale::rootSql;
using scale::searchThrough;
using scale::serverDir;

namespace {

std::string node(int n) {
    return serverDir("cluster", "node" + std::to_string(n));
}

const std::string VisitLine =
    "日期：2007-04-02 10:00:00 - 机器名：PC-GALERA - 网址：http://www.example.com/cluster";

void writeVisits(const std::string& server, int count) {
    std::string sql;
    for (int i = 0; i < count; ++i)
        sql += "INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES ('2007-04-02 10:00:00', "
               "'PC-GALERA', "
               "'http://www.example.com/cluster', '192.168.9.9', '00-11-22-33-99-99');";
    rootSql(server, sql);
}

TSearchRequest galeraVisits() {
    TSearchRequest r = readerRequest();
    r.NameFilter = "GALERA";
    return r;
}

std::vector<std::string> found(int count) {
    std::vector<std::string> lines{ConnectedLine, "查询结果：" + std::to_string(count) + " 条"};
    lines.insert(lines.end(), count, VisitLine);
    return lines;
}

} // namespace

TEST(ClusterSearch, RowsWrittenOnOneNodeAreFoundThroughTheOthers) {
    writeVisits(node(1), 2);
    for (int n : {1, 2, 3})
        EXPECT_EQ(searchThrough(node(n), galeraVisits()), found(2)) << "node" << n;
    EXPECT_EQ(countOfSearch(searchThrough(node(2), readerRequest())), 10)
        << "the fixture's rows and the two";
}

// A limited search through a node shows the count and the first lines of the unlimited one.
TEST(ClusterSearch, LimitedListingsAreTheFirstRowsOfTheUnlimitedOne) {
    for (int n : {1, 2}) {
        scale::expectLimitsAgreeWithEveryRow(node(n), readerRequest(),
                                             "every row, node" + std::to_string(n));
        TSearchRequest request = readerRequest();
        request.NameFilter = "PC-";
        scale::expectLimitsAgreeWithEveryRow(node(n), request, "name, node" + std::to_string(n));
    }
}

// After the tests above: node 3 stays down for the rest of the cluster's life.
TEST(ClusterSearch, ANodeStoppedBetweenTwoSearches) {
    ASSERT_EQ(countOfSearch(searchThrough(node(3), galeraVisits())), 2);
    scale::stopServer(node(3));
    writeVisits(node(1), 1);

    for (int n : {1, 2})
        EXPECT_EQ(searchThrough(node(n), galeraVisits()), found(3)) << "node" << n;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(searchThrough(node(3), galeraVisits()),
              (std::vector<std::string>{NotConnectedLine, "查询结果：-1 条"}));
    // Loose: only to show that the search gives up on the node that is gone.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}
