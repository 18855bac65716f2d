// The query session against the real test server, through Debian's client library.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "tests/support/sql_text.h"
#include "tests/support/test_server.h"

using testsupport::adminCount;
using testsupport::adminSql;
using testsupport::testServer;
using namespace std::string_literals;

namespace {

// The client library is loaded once per test suite, not per test. The fixtures derived from this
// class inherit the same static functions, so each of their suites loads and frees it again. A
// session must therefore be gone before its suite ends.
class RealServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { mysql::LoadClientLibrary(testsupport::defaultClientLibrary()); }
    static void TearDownTestSuite() { mysql::FreeClientLibrary(); }

    // The password is a parameter so that a test can also provoke a refused login; the overload
    // below passes the right one. Returning a pointer lets a test destroy its session at a chosen
    // moment.
    static std::unique_ptr<TMySQLClass> readingSession(const std::string& password) {
        return std::make_unique<TMySQLClass>(testServer().host, testServer().user, password, "ie",
                                             testServer().port);
    }
    static std::unique_ptr<TMySQLClass> readingSession() {
        return readingSession(testServer().password);
    }
};

} // namespace

TEST_F(RealServer, DebianLibraryIsIncompleteButHasTheSessionsEntryPoints) {
    // Incomplete is the expected status here: five entry points are absent, yet the ones listed
    // further down suffice for a session. Streaming the name into each check tells which entry
    // point broke the expectation.
    EXPECT_EQ(mysql::ClientLibraryStatus, mysql::clsIncomplete);
    for (const char* name : {"mysql_connect", "mysql_create_db", "mysql_drop_db",
                             "mysql_odbc_escape_string", "myodbc_remove_escape"})
        EXPECT_FALSE(mysql::ClientEntryPointPresent(name)) << name;
    for (const char* name :
         {"mysql_init", "mysql_real_connect", "mysql_ping", "mysql_close", "mysql_real_query",
          "mysql_store_result", "mysql_num_rows", "mysql_num_fields", "mysql_fetch_fields",
          "mysql_data_seek", "mysql_fetch_row", "mysql_free_result", "mysql_errno",
          "mysql_field_count", "mysql_affected_rows", "mysql_real_escape_string",
          "mysql_character_set_name"})
        EXPECT_TRUE(mysql::ClientEntryPointPresent(name)) << name;
}

TEST_F(RealServer, ConnectsAndFindsAColumnByNameWithBlanksAndCapitals) {
    auto session = readingSession();
    ASSERT_TRUE(session->Connected());
    EXPECT_EQ(session->Query("select * from ielog where name like 'PC-A%' order by id;"), 3);
    EXPECT_EQ(session->FieldByName(" URL "), "http://www.example.com/index.html");
}

// Between the two results url moves from position 1 to 0 and name from 0 to 2. Positions
// remembered from the first query would read the wrong cells in the second.
TEST_F(RealServer, ColumnPositionsFollowEachNewResult) {
    TMySQLClass session(testServer().host, testServer().user, testServer().password, "ie",
                        testServer().port);
    ASSERT_TRUE(session.Connected());
    ASSERT_EQ(session.Query("select name, url from ielog where id = 1;"), 1);
    EXPECT_EQ(session.FieldByName("url"), "http://www.example.com/index.html");
    // A column that the result doesn't have reads as an empty text, not as an error.
    EXPECT_EQ(session.FieldByName("ip"), "");
    ASSERT_EQ(session.Query("select url, ip, name from ielog where id = 1;"), 1);
    EXPECT_EQ(session.FieldByName("name"), "PC-A01");
    EXPECT_EQ(session.FieldByName("url"), "http://www.example.com/index.html");
    EXPECT_EQ(session.FieldByName("ip"), "192.168.1.11");
}

TEST_F(RealServer, RefusedLoginLeavesTheSessionUnconnected) {
    auto session = readingSession("wrong password");
    EXPECT_FALSE(session->Connected());
    // Without a connection the answer is -1, which stays distinct from the 0 of a query that found
    // no rows.
    EXPECT_EQ(session->Query("select * from ielog;"), -1);
    EXPECT_TRUE(session->Eof());
    // Escaping needs a live connection too. The empty answer means that a caller who ignores
    // Connected() would silently lose the text.
    EXPECT_EQ(session->EscapeString("it's"), "");
}

TEST_F(RealServer, ThreeRowsThroughEofAndNext) {
    auto session = readingSession();
    ASSERT_EQ(session->Query("select id, url from ielog where name like 'PC-A%' order by id;"), 3);
    const char* const urls[] = {"http://www.example.com/index.html",
                                "http://news.example.org/today", "http://www.example.com/about"};
    // Query already stands on the first row, so the loop calls Next before reading rows 1 and 2,
    // not before row 0.
    EXPECT_FALSE(session->Eof());
    EXPECT_EQ(session->FieldByName("url"), urls[0]);
    for (int row = 1; row <= 2; ++row) {
        session->Next();
        EXPECT_FALSE(session->Eof()) << row;
        EXPECT_EQ(session->FieldByName("url"), urls[row]);
    }
    session->Next();
    EXPECT_TRUE(session->Eof());
    // Stepping past the last row sets Eof but leaves the fields of that row readable. Loops must
    // test Eof, since the field values don't show that the rows have run out.
    EXPECT_EQ(session->FieldByName("url"), urls[2]);
    EXPECT_EQ(session->FieldByName("id"), "5");
}

TEST_F(RealServer, QueryWithoutRowsIsAtTheEndAtOnce) {
    auto session = readingSession();
    EXPECT_EQ(session->Query("select * from ielog where name = 'nobody';"), 0);
    EXPECT_TRUE(session->Eof());
    EXPECT_EQ(session->FieldByName("name"), "");
    // Next on an empty result must be harmless and leave the session at the end.
    session->Next();
    EXPECT_TRUE(session->Eof());
}

TEST_F(RealServer, NullAndEmptyValuesBothReadEmpty) {
    auto session = readingSession();
    // The order by matters: row 6 holds the NULL name and row 7 the empty one, and the checks
    // below rely on that sequence.
    ASSERT_EQ(session->Query("select name, url from ielog where id in (6, 7) order by id;"), 2);
    EXPECT_EQ(session->FieldByName("name"), ""); // NULL
    EXPECT_EQ(session->FieldByName("url"), "http://unnamed.example.org/");
    session->Next();
    EXPECT_EQ(session->FieldByName("name"), ""); // ''
    EXPECT_EQ(session->FieldByName("url"), "");
}

// The reading user may only select; updates run as the admin user in a database of the
// test's own, dropped afterwards.
class RealServerScratch : public RealServer {
  protected:
    // The leading drop clears what an interrupted run may have left, since create database would
    // fail on an existing one. The table seq_1_to_7 comes from MariaDB's Sequence engine and
    // yields ids 1 to 7, each stored with v = 0.
    void SetUp() override {
        adminSql("drop database if exists navlook_scratch;"
                 "create database navlook_scratch;"
                 "use navlook_scratch;"
                 "create table t (id int primary key, v int);"
                 "insert into t select seq, 0 from seq_1_to_7;");
    }
    void TearDown() override { adminSql("drop database if exists navlook_scratch;"); }
};

TEST_F(RealServerScratch, UpdateGivesTheAffectedRows) {
    TMySQLClass session(testServer().host, testServer().adminUser, testServer().adminPassword,
                        "navlook_scratch", testServer().port);
    ASSERT_TRUE(session.Connected());
    ASSERT_EQ(session.Query("select * from t order by id;"), 7);
    // Five of the seven rows match and change from 0 to 1, so the answer is 5. The update also
    // replaces the seven rows read before, which is why Eof is true and id reads empty afterwards.
    EXPECT_EQ(session.Query("update t set v = 1 where id <= 5;"), 5);
    EXPECT_TRUE(session.Eof());
    EXPECT_EQ(session.FieldByName("id"), "");
    // Counting through the admin helper confirms the change outside the session that made it.
    EXPECT_EQ(adminCount("select count(*) from navlook_scratch.t where v = 1;"), 5);
    // The same statement again changes nothing.
    EXPECT_EQ(session.Query("update t set v = 1 where id <= 5;"), 0);
}

class RejectedStatement : public RealServer, public ::testing::WithParamInterface<const char*> {};

// The first query puts eight rows in place, so the checks after the refusal show that they were
// really dropped. A lost connection behaves differently: there the earlier result stays.
TEST_P(RejectedStatement, GivesMinusOneAndDropsTheEarlierResult) {
    auto session = readingSession();
    ASSERT_EQ(session->Query("select * from ielog order by id;"), 8);
    EXPECT_EQ(session->Query(GetParam()), -1);
    EXPECT_TRUE(session->Eof());
    EXPECT_EQ(session->FieldByName("name"), "");
    // The session is still usable.
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->Query("select name from ielog where id = 1;"), 1);
    EXPECT_EQ(session->FieldByName("name"), "PC-A01");
}

// The statements fail for different reasons, among them bad syntax, an unknown table and a missing
// right. The delete has "where 0", so it would remove nothing even if the reading user were
// allowed to run it.
INSTANTIATE_TEST_SUITE_P(Statements, RejectedStatement,
                         ::testing::Values("selec * from ielog;", "select * from no_such_table;",
                                           "delete from ielog where 0;", ""));

TEST_F(RealServer, KilledConnectionKeepsTheEarlierResult) {
    auto session = readingSession();
    ASSERT_EQ(session->Query("select connection_id() as id, 'kept' as v;"), 1);
    // The session asks the server for its own connection id, which the admin user then needs for
    // the kill. An empty id would make that statement malformed, hence the assertion.
    const std::string id = session->FieldByName("id");
    ASSERT_FALSE(id.empty());
    adminSql("kill " + id + ";");
    // The query fails with -1, but the single row fetched before the kill remains current, so Eof
    // stays false and v is still readable.
    EXPECT_EQ(session->Query("select * from ielog;"), -1);
    EXPECT_FALSE(session->Eof());
    EXPECT_EQ(session->FieldByName("v"), "kept");
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->EscapeString("x"), "");
    // A further query fails as well: the session doesn't reconnect by itself.
    EXPECT_EQ(session->Query("select 1;"), -1);
    // Destroying it closes the dead handle without a crash (and, under the sanitizers,
    // without a leak).
    session.reset();
}

class Escaping : public RealServer, public ::testing::WithParamInterface<std::string> {};

TEST_P(Escaping, EscapedLiteralReadsBackByteForByte) {
    const std::string& text = GetParam();
    auto session = readingSession();
    const std::string escaped = session->EscapeString(text);
    // Escaping can only lengthen a text: "it's" grows from 4 bytes to 5. The check also catches
    // the empty answer that an unconnected session gives.
    ASSERT_GE(escaped.size(), text.size());
    // The hexadecimal form survives the zero bytes that a column value would end at.
    ASSERT_EQ(session->Query("select hex('" + escaped + "') as h, length('" + escaped + "') as n;"),
              1);
    EXPECT_EQ(session->FieldByName("h"), testsupport::hexBytes(text));
    // SQL length() counts bytes, as size() does. The last text has five characters but 13 bytes in
    // UTF-8.
    EXPECT_EQ(session->FieldByName("n"), std::to_string(text.size()));
}

// The s suffix keeps embedded zero bytes: "nul\0byte"s holds 8 bytes, where a plain C string would
// end after 3.
INSTANTIATE_TEST_SUITE_P(Texts, Escaping,
                         ::testing::Values("it's"s, "\"double\""s, "back\\slash\\"s, "''"s,
                                           "nul\0byte"s, "\0"s, "all '\"\\\0\n\r\x1a%_ at once"s,
                                           "财务-电脑"s));
