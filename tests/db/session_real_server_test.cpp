// The query session against the real test server, through Debian's client library.
#include <gtest/gtest.h>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "tests/support/test_server.h"

using testsupport::testServer;

namespace {

class RealServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mysql::LoadClientLibrary(testsupport::defaultClientLibrary()); }
    static void TearDownTestSuite() { mysql::FreeClientLibrary(); }
};

} // namespace

TEST_F(RealServer, DebianLibraryIsIncompleteButHasTheSessionsSixteen) {
    EXPECT_EQ(mysql::ClientLibraryStatus, mysql::clsIncomplete);
    for (const char* name : {"mysql_connect", "mysql_create_db", "mysql_drop_db",
                             "mysql_odbc_escape_string", "myodbc_remove_escape"})
        EXPECT_FALSE(mysql::ClientEntryPointPresent(name)) << name;
    EXPECT_TRUE(mysql::ClientEntryPointPresent(mysql::mysql_real_connect));
}

TEST_F(RealServer, ConnectsAndListsRows) {
    TMySQLClass session(testServer().host, testServer().user, testServer().password, "ie",
                        testServer().port);
    ASSERT_TRUE(session.Connected());
    EXPECT_EQ(session.Query("select * from ielog where name like 'PC-A%' order by id;"), 3);
    EXPECT_EQ(session.FieldByName(" URL "), "http://www.example.com/index.html");
}

// Column positions are remembered per result; a new result with other columns must not
// be read through the positions of the one before.
TEST_F(RealServer, ColumnPositionsFollowEachNewResult) {
    TMySQLClass session(testServer().host, testServer().user, testServer().password, "ie",
                        testServer().port);
    ASSERT_TRUE(session.Connected());
    ASSERT_EQ(session.Query("select name, url from ielog where id = 1;"), 1);
    EXPECT_EQ(session.FieldByName("url"), "http://www.example.com/index.html");
    EXPECT_EQ(session.FieldByName("ip"), "");
    ASSERT_EQ(session.Query("select url, ip, name from ielog where id = 1;"), 1);
    EXPECT_EQ(session.FieldByName("name"), "PC-A01");
    EXPECT_EQ(session.FieldByName("url"), "http://www.example.com/index.html");
    EXPECT_EQ(session.FieldByName("ip"), "192.168.1.11");
}
