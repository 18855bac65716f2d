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
