// What a search reports when the server goes away, drops the connection, lacks the table
// or the database, refuses the reader, or is not there at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "search/search_query.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/recording.h"

using namespace reliability;
using Lines = std::vector<std::string>;

namespace {

const Lines Failed = {NotConnectedLine, "查询结果：-1 条"};
const Lines Rejected = {ConnectedLine, "查询结果：-1 条"};
const Lines AllRows = {ConnectedLine, "查询结果：8 条"};

class ServerFaults : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateServer>("faults"); }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
    }
    void SetUp() override {
        if (!server->running()) server->start();
        pointClientAt(server->socket());
    }
    // Counts only: a row limit of 0 lists nothing.
    static TSearchRequest countOnly() {
        TSearchRequest request = localRequest();
        request.RowLimitText = "0";
        return request;
    }

    static inline std::unique_ptr<PrivateServer> server;
};

TEST_F(ServerFaults, ServerStoppedBetweenSearchesAndStartedAgain) {
    EXPECT_EQ(searchLines(countOnly()), AllRows);
    server->stop();
    EXPECT_EQ(searchLines(countOnly()), Failed);
    server->start();
    EXPECT_EQ(searchLines(countOnly()), AllRows);
}

// The notice for a rejected time filter comes after Create and before Query: the one
// moment inside a search at which a test can pull the server away.
TEST_F(ServerFaults, ServerKilledBetweenConnectingAndQuery) {
    TSearchRequest request = countOnly();
    request.TimeFilter = "not a time";
    Lines notices;
    EXPECT_EQ(searchLines(request, &notices, [] { server->kill(); }), Rejected);
    EXPECT_EQ(notices, Lines{TimeFilterNotice});
}

TEST_F(ServerFaults, ServerKilledUnderTheSessionItself) {
    TMySQLClass session("localhost", "orv", "navlook-test", "ie", SearchPort);
    ASSERT_TRUE(session.Connected());
    TSearchRequest request = countOnly();
    request.NameFilter = "PC";
    const TSearchQuery query = BuildSearchQuery(request, session);
    server->kill();
    EXPECT_EQ(session.Query(query.Text), -1);
    EXPECT_TRUE(session.Eof());
    EXPECT_EQ(session.FieldByName("name"), "");
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.EscapeString("x"), "");
}

// A connection the server kills answers neither ping of the next Query, so the session
// gives up on it; the result it already holds stays readable.
TEST_F(ServerFaults, ConnectionKilledByTheServer) {
    TMySQLClass session("localhost", "orv", "navlook-test", "ie", SearchPort);
    ASSERT_TRUE(session.Connected());
    ASSERT_EQ(session.Query("select * from ielog where name like 'PC-A%';"), 3);
    server->sql("KILL CONNECTION USER 'orv'@'localhost';");

    EXPECT_EQ(session.Query("select * from ielog;"), -1);
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.Eof());
    EXPECT_EQ(session.FieldByName("name"), "PC-A01");
    session.Next();
    EXPECT_EQ(session.FieldByName("name"), "PC-A02");

    EXPECT_EQ(searchLines(countOnly()), AllRows) << "a new search connects again";
}

struct MissingCase {
    const char* what;
    const char* breakIt;
    const char* restore;
    const char* user;
    Lines lines;
};

class MissingPieces : public ServerFaults, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPieces, ShowInTheLines) {
    const MissingCase& c = GetParam();
    server->sql(c.breakIt);
    const Lines lines = searchLines(localRequest(c.user));
    server->sql(c.restore);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(searchLines(countOnly()), AllRows) << "the server is whole again";
}

INSTANTIATE_TEST_SUITE_P(
    Server, MissingPieces,
    ::testing::Values(
        MissingCase{"table", "RENAME TABLE ie.ielog TO ie.ielog_away;",
                    "RENAME TABLE ie.ielog_away TO ie.ielog;", "orv", Rejected},
        MissingCase{
            "database",
            "CREATE DATABASE ie_away; RENAME TABLE ie.ielog TO ie_away.ielog; DROP DATABASE ie;",
            "CREATE DATABASE ie; RENAME TABLE ie_away.ielog TO ie.ielog; DROP DATABASE ie_away;",
            "orv", Failed},
        // May open the database through another table, but not read the log.
        MissingCase{
            "right",
            "CREATE TABLE ie.other (x INT); CREATE USER 'outsider'@'localhost' "
            "IDENTIFIED BY 'navlook-test'; GRANT SELECT ON ie.other TO 'outsider'@'localhost';",
            "DROP USER 'outsider'@'localhost'; DROP TABLE ie.other;", "outsider", Rejected}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ServerFaults, ClosedEndpointFailsToConnect) {
    RefusingEndpoint refusing;
    pointClientAt(refusing.socket());
    EXPECT_EQ(searchLines(countOnly()), Failed);

    TMySQLClass overTcp("127.0.0.1", "orv", "navlook-test", "ie", refusing.port());
    EXPECT_FALSE(overTcp.Connected());
    EXPECT_EQ(overTcp.Query("select 1;"), -1);
}

} // namespace
