// The query session against our fake client library, for what a real server cannot
// produce on demand: absent entry points, scripted pings, counts of billions of rows,
// and the exact calls the session makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "tests/db/fake_client/fake_client.h"

using fakeclient::FakeClient;
using Calls = std::vector<std::string>;

namespace {

// Must match the fake's log format exactly. The socket is null without quotes, which means a null
// pointer; an empty text would show as two double quotes.
const std::string ConnectLine =
    R"(mysql_real_connect host="db.test" user="orv" passwd="secret" db="ie" port=3306 socket=null flags=0)";

// What every connected session asks after the login: the connection's character sets on
// the server's side, then the library's.
const Calls CharsetCheck = {"mysql_real_query select @@character_set_client, "
                            "@@character_set_connection, @@character_set_results",
                            "mysql_store_result",
                            "mysql_num_fields",
                            "mysql_fetch_row 0",
                            "mysql_free_result",
                            "mysql_character_set_name"};

// The first list is taken by value, so the shared constants passed in stay unchanged.
Calls concat(Calls first, const Calls& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The answers of a session without a connection: -1 for a statement, the end at once, empty texts.
// Next and First must do no harm when there is no result. Callers read the call log afterwards to
// see that these calls stayed away from the library.
void expectUnconnectedAnswers(TMySQLClass& session) {
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.Query("select * from ielog;"), -1);
    EXPECT_TRUE(session.Eof());
    EXPECT_EQ(session.FieldByName("url"), "");
    EXPECT_EQ(session.FieldByIndex(0), "");
    EXPECT_EQ(session.EscapeString("it's"), "");
    session.Next();
    session.First();
    EXPECT_TRUE(session.Eof());
}

// ---- sessions that never reach the library ----

TEST(UnconnectedSession, MakesNoLibraryCallWhenAnEntryPointIsAbsent) {
    // The fake is declared outside the inner block, so the session is destroyed first and the log,
    // read after the block, also covers its destructor. An empty log therefore rules out a ping or
    // a close at the end too.
    FakeClient fake(fakeclient::WithoutPingPath);
    ASSERT_EQ(mysql::ClientLibraryStatus, mysql::clsIncomplete);
    {
        TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
        expectUnconnectedAnswers(session);
    }
    EXPECT_EQ(fake.calls(), Calls{});
}

// Any one of the required entry points missing, and the session stays away from the
// library: a check that forgot one would call a null pointer.
class WithoutOneEntryPoint : public ::testing::TestWithParam<const char*> {};

// The three assertions make sure that the variant has the intended gap: the library did load, the
// named entry point is absent, and another one is still found. Without them an empty log could
// come from a library that never loaded.
TEST_P(WithoutOneEntryPoint, MakesNoLibraryCall) {
    const std::string path = fakeclient::withoutPath(GetParam());
    FakeClient fake(path.c_str());
    ASSERT_EQ(mysql::ClientLibraryStatus, mysql::clsIncomplete);
    ASSERT_FALSE(mysql::ClientEntryPointPresent(GetParam()));
    ASSERT_TRUE(mysql::ClientEntryPointPresent("mysql_thread_safe"));
    {
        TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
        expectUnconnectedAnswers(session);
    }
    EXPECT_EQ(fake.calls(), Calls{});
}

// Each name here needs a variant built without it, at the path withoutPath gives. mysql_options
// and myodbc_remove_escape are left out because a session connects without them, as the
// IncompleteLibrary tests show.
INSTANTIATE_TEST_SUITE_P(SessionEntryPoints, WithoutOneEntryPoint,
                         ::testing::Values("mysql_init", "mysql_real_connect", "mysql_ping",
                                           "mysql_close", "mysql_real_query", "mysql_store_result",
                                           "mysql_num_rows", "mysql_num_fields",
                                           "mysql_fetch_fields", "mysql_data_seek",
                                           "mysql_fetch_row", "mysql_free_result", "mysql_errno",
                                           "mysql_field_count", "mysql_affected_rows",
                                           "mysql_real_escape_string", "mysql_character_set_name"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Entry point names hold only letters and underscores, so they can
                             // serve as test names unchanged.
                             return std::string(info.param);
                         });

TEST(UnconnectedSession, WorksWithoutAnyLibrary) {
    // The first round has no library loaded, the second a load that failed. The cast gives both
    // list elements the type const char*; a bare nullptr would leave the list without a common
    // type.
    for (const char* path : {static_cast<const char*>(nullptr), "/nonexistent/libmariadb.so.3"}) {
        mysql::FreeClientLibrary();
        if (path != nullptr) {
            ASSERT_EQ(mysql::LoadClientLibrary(path), mysql::clsMissing);
        }
        TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
        expectUnconnectedAnswers(session);
    }
    mysql::FreeClientLibrary();
}

TEST(UnconnectedSession, RefusedLoginClosesItsHandleAndCallsNothingElse) {
    FakeClient fake(fakeclient::CompletePath);
    // Set before the session exists, because the constructor is what connects.
    fake.set("connect", 0);
    {
        TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
        expectUnconnectedAnswers(session);
    }
    // Giving the handle back after a refused login is deliberate: it holds memory and
    // possibly a socket. The fake frees it in mysql_close, so a leak or a second close
    // also shows under the sanitizers.
    // The options set before connecting are the connection options' own tests.
    EXPECT_EQ(fake.callsWithout("mysql_options"),
              (Calls{"mysql_init null", ConnectLine, "mysql_close"}));
}

// The status is clsIncomplete here, just as when a required entry point is absent, yet the session
// connects. So the status alone must not decide whether a session may use the library.
TEST(IncompleteLibrary, WithoutRemoveEscapeStillConnects) {
    FakeClient fake(fakeclient::WithoutRemoveEscapePath);
    ASSERT_EQ(mysql::ClientLibraryStatus, mysql::clsIncomplete);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    EXPECT_TRUE(session.Connected());
}

// ---- connecting ----

// The waits reach the library before the connection is made; 0 leaves the library's own.
struct WaitsCase {
    const char* label;
    unsigned int connectTimeout;
    unsigned int readTimeout;
    Calls expected; // the timeout options, as the fake logs them: option number, seconds
};

class Waits : public ::testing::TestWithParam<WaitsCase> {};

// Walks the log in call order and collects the three timeout options. Once the login line has been
// seen, a further timeout option fails the test, since it would come too late for the connection.
TEST_P(Waits, AreSetBeforeConnecting) {
    const WaitsCase& c = GetParam();
    FakeClient fake(fakeclient::CompletePath);
    TConnectionOptions options;
    options.connectTimeout = c.connectTimeout;
    options.readTimeout = c.readTimeout;
    TMySQLClass session("db.test", "orv", "secret", "ie", options);
    ASSERT_TRUE(session.Connected());
    Calls waits;
    bool connected = false;
    for (const std::string& call : fake.calls()) {
        connected = connected || call.rfind("mysql_real_connect", 0) == 0;
        // The space after the number keeps one option from matching another whose number merely
        // starts with the same digits, as 1 would match 11.
        for (int option :
             {MYSQL_OPT_CONNECT_TIMEOUT, MYSQL_OPT_READ_TIMEOUT, MYSQL_OPT_WRITE_TIMEOUT})
            if (call.rfind("mysql_options " + std::to_string(option) + " ", 0) == 0) {
                EXPECT_FALSE(connected) << call << " after connecting";
                waits.push_back(call);
            }
    }
    EXPECT_EQ(waits, c.expected);
}

// One read timeout feeds two options: in Chosen, 7 appears for option 11 and again for option 12,
// while 3 goes to option 0. A zero must leave its call out altogether, not pass 0 on, so
// OnlyConnecting expects a single line.
INSTANTIATE_TEST_SUITE_P(
    Options, Waits,
    ::testing::Values(
        WaitsCase{"Defaults",
                  10,
                  120,
                  {"mysql_options 0 10", "mysql_options 11 120", "mysql_options 12 120"}},
        WaitsCase{
            "Chosen", 3, 7, {"mysql_options 0 3", "mysql_options 11 7", "mysql_options 12 7"}},
        WaitsCase{"ZeroIsTheLibrarysOwn", 0, 0, {}},
        WaitsCase{"OnlyConnecting", 5, 0, {"mysql_options 0 5"}}),
    [](const ::testing::TestParamInfo<WaitsCase>& info) { return info.param.label; });

// The character set cannot be asked for here either. The check after the login still agrees,
// because the fake's library starts out with utf8mb4 and its server follows that.
TEST(IncompleteLibrary, WithoutOptionsConnectsWithTheLibrarysOwnWaits) {
    const std::string path = fakeclient::withoutPath("mysql_options");
    FakeClient fake(path.c_str());
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(fake.calls("mysql_options"), Calls{});
}

struct ConnectCase {
    const char* label;
    const char* host;
    const char* user;
    const char* password;
    const char* database;
    std::int32_t port;
    const char* expected;
};

class ConnectArguments : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectArguments, ReachTheLibraryAsGivenWithEmptyTextsAsEmptyStrings) {
    const ConnectCase& c = GetParam();
    FakeClient fake(fakeclient::CompletePath);
    // The local socket's default names no socket here: the session leaves it to the
    // library, and no server outside the fake is looked at.
    const char* suites = std::getenv("MYSQL_UNIX_PORT");
    const std::string suitesSocket = suites != nullptr ? suites : "";
    setenv("MYSQL_UNIX_PORT", "/nonexistent/navlook-test.sock", 1);
    TMySQLClass session(c.host, c.user, c.password, c.database, c.port);
    if (suites != nullptr) setenv("MYSQL_UNIX_PORT", suitesSocket.c_str(), 1);
    EXPECT_EQ(fake.callsWithout("mysql_options"),
              concat({"mysql_init null", c.expected}, CharsetCheck));
}

// The empty texts must arrive as two double quotes; the word null in their place would mean that
// the session passed a null pointer. Port 0 is handed on as it is.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectArguments,
    ::testing::Values(
        ConnectCase{"Given", "db.test", "orv", "secret", "ie", 3306, ConnectLine.c_str()},
        ConnectCase{
            "AllEmpty", "", "", "", "", 0,
            R"(mysql_real_connect host="" user="" passwd="" db="" port=0 socket=null flags=0)"},
        ConnectCase{
            "EmptyPassword", "127.0.0.1", "orv", "", "ie", 3306,
            R"(mysql_real_connect host="127.0.0.1" user="orv" passwd="" db="ie" port=3306 socket=null flags=0)"}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return info.param.label; });

// ---- a connected session ----

class FakeSession : public ::testing::Test {
  protected:
    // As a fixture member the fake outlives the sessions declared in a test body, so the library
    // is released after they are gone. Each test gets a new fixture and with it a freshly reset
    // script.
    FakeClient FFake{fakeclient::CompletePath};
};

TEST_F(FakeSession, DestroyPingsOnceAndCloses) {
    {
        TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
        // Drops the calls made while connecting, so that what remains comes from the destructor.
        FFake.clearCalls();
    }
    EXPECT_EQ(FFake.calls(), (Calls{"mysql_ping 0", "mysql_close"}));
}

struct PingCase {
    const char* label;
    const char* answers;
    std::int32_t queryResult;
    Calls queryCalls;
    // What Connected must answer after the statement. It is false when both pings failed, and the
    // session then stays unconnected.
    bool connectedAfterwards;
};

class Pings : public FakeSession, public ::testing::WithParamInterface<PingCase> {};

TEST_P(Pings, DecideWhetherTheStatementIsSent) {
    const PingCase& c = GetParam();
    // Does not disturb the login: the fake answers a pending character set check before it looks
    // at this setting. For the update it means that nothing is stored, so Query has to report the
    // 4 affected rows.
    FFake.set("store_result_null", 1);
    FFake.set("affected_rows", 4);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    // Scripted after connecting and read from its first character, so that character answers the
    // first ping of Query.
    FFake.pings(c.answers);
    FFake.clearCalls();
    EXPECT_EQ(session.Query("update ielog set name = name;"), c.queryResult);
    EXPECT_EQ(FFake.calls(), c.queryCalls);
    FFake.clearCalls();
    // Connected pings as well when the session still counts as connected. With the answers "10"
    // this third ping lies past the end of the script and gets the last answer again, a success.
    EXPECT_EQ(session.Connected(), c.connectedAfterwards);
    // A session that has found its connection lost never pings again.
    EXPECT_EQ(FFake.calls("mysql_ping").size(), c.connectedAfterwards ? 1u : 0u);
}

// The order of the questions after an empty store: first whether there was an error, then whether
// the statement should have given columns. Only when both answers are 0 does the affected row
// count stand as the result.
const Calls StatementCalls = {"mysql_real_query update ielog set name = name;",
                              "mysql_store_result", "mysql_errno", "mysql_field_count",
                              "mysql_affected_rows"};

Calls withPings(Calls pings, const Calls& rest) {
    pings.insert(pings.end(), rest.begin(), rest.end());
    return pings;
}

// A failed ping is tried once more and no further. With "10" the second ping succeeds and the
// statement goes out; with "11" Query gives -1 after two pings and sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, Pings,
    ::testing::Values(PingCase{"FirstSucceeds", "0", 4, withPings({"mysql_ping 0"}, StatementCalls),
                               true},
                      PingCase{"FirstFailsSecondSucceeds", "10", 4,
                               withPings({"mysql_ping 1", "mysql_ping 0"}, StatementCalls), true},
                      PingCase{"BothFail", "11", -1, {"mysql_ping 1", "mysql_ping 1"}, false}),
    [](const ::testing::TestParamInfo<PingCase>& info) { return info.param.label; });

const std::vector<const char*> ThreeRowNames = {"id", "url"};
// Row by row with two cells each, so row 1 starts at cell 2. The names and cells live at namespace
// scope because the fake keeps only pointers to them.
const char* const ThreeRowCells[] = {"1", "http://a.example.com/", //
                                     "2", "http://b.example.com/", //
                                     "3", "http://c.example.com/"};

TEST_F(FakeSession, LostConnectionKeepsTheEarlierResultReadable) {
    FFake.result(ThreeRowNames, 3, ThreeRowCells);
    // Held by pointer so that the test can destroy the session at a chosen moment and then read
    // the log.
    auto session = std::make_unique<TMySQLClass>("db.test", "orv", "secret", "ie", 3306);
    ASSERT_EQ(session->Query("select id, url from ielog;"), 3);
    // Moves off the first row, so that reading the second row later shows that the failed
    // statement left the cursor alone as well as the result.
    session->Next();
    FFake.pings("11");
    FFake.clearCalls();
    EXPECT_EQ(session->Query("select id, url from ielog;"), -1);
    // No mysql_free_result here: the old result may be given up only once a ping has shown that
    // the connection is alive.
    EXPECT_EQ(FFake.calls(), (Calls{"mysql_ping 1", "mysql_ping 1"}));
    EXPECT_FALSE(session->Eof());
    EXPECT_EQ(session->FieldByName("url"), "http://b.example.com/");
    session->Next();
    EXPECT_EQ(session->FieldByName("id"), "3");
    FFake.clearCalls();
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->EscapeString("x"), "");
    EXPECT_EQ(FFake.calls(), Calls{});
    session.reset();
    // The lost connection's handle is given back too, without a further ping.
    EXPECT_EQ(FFake.calls(), (Calls{"mysql_free_result", "mysql_close"}));
}

// ---- what Query returns when nothing is stored ----

struct OutcomeCase {
    const char* label;
    int realQuery;
    bool storeNull;
    unsigned errorNumber;
    unsigned fieldCount;
    unsigned long long affected;
    std::int32_t expected;
};

class QueryOutcome : public FakeSession, public ::testing::WithParamInterface<OutcomeCase> {};

// The first statement must succeed with three rows, so the failing or empty answers are scripted
// only after it. Whatever the second statement returns, nothing of the earlier result may remain
// readable.
TEST_P(QueryOutcome, AfterAnEarlierResult) {
    const OutcomeCase& c = GetParam();
    FFake.result(ThreeRowNames, 3, ThreeRowCells);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    ASSERT_EQ(session.Query("select id, url from ielog;"), 3);
    FFake.set("real_query", c.realQuery);
    FFake.set("store_result_null", c.storeNull);
    FFake.set("errno", c.errorNumber);
    FFake.set("field_count", c.fieldCount);
    FFake.set("affected_rows", c.affected);
    FFake.clearCalls();
    EXPECT_EQ(session.Query("statement;"), c.expected);
    // The earlier result was freed before the statement went out.
    const Calls calls = FFake.calls();
    // Guards the indexing below. Entry 0 is the ping, which comes before the old result is freed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "mysql_free_result");
    EXPECT_EQ(calls[2], "mysql_real_query statement;");
    EXPECT_TRUE(session.Eof());
    EXPECT_EQ(session.FieldByName("url"), "");
    session.Next();
    EXPECT_TRUE(session.Eof());
}

// An empty store counts as success only without an error and without columns: two columns mean
// that a result existed but was not stored, hence -1. Counts keep their low 32 bits as a signed
// number: 2^32 + 5 gives 5, and 2^31 gives INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Answers, QueryOutcome,
    ::testing::Values(OutcomeCase{"Rejected", 1, false, 1064, 0, 0, -1},
                      OutcomeCase{"NothingStoredWithAnError", 0, true, 2013, 0, 0, -1},
                      OutcomeCase{"NothingStoredButColumns", 0, true, 0, 2, 0, -1},
                      OutcomeCase{"AffectedRows", 0, true, 0, 0, 5, 5},
                      OutcomeCase{"AffectedRowsLow32Bits", 0, true, 0, 0, (1ull << 32) + 5, 5},
                      OutcomeCase{"AffectedRowsNegative", 0, true, 0, 0, 1ull << 31, INT32_MIN}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.label; });

// ---- huge results ----

struct CountCase {
    const char* label;
    unsigned long long rows;
    std::int32_t expected;
};

class HugeCount : public FakeSession, public ::testing::WithParamInterface<CountCase> {};

TEST_P(HugeCount, QueryGivesTheLow32BitsWhileTheCursorUsesTheFullCount) {
    const CountCase& c = GetParam();
    // The rows are made up when fetched, so billions of them need no memory.
    FFake.set("synthetic_rows", c.rows);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    EXPECT_EQ(session.Query("select n from huge;"), c.expected);
    // Query already stands on the first row; no Next is needed before reading it.
    EXPECT_EQ(session.FieldByName("n"), "0");
    // More rows than the low 32 bits say, and a cursor that does not stop early.
    for (int row = 1; row <= 4; ++row) {
        session.Next();
        ASSERT_FALSE(session.Eof()) << row;
        EXPECT_EQ(session.FieldByName("n"), std::to_string(row));
    }
}

// With 2^32 - 1 rows Query returns -1, the same value as for a failure, although the rows can be
// read. With 2^32 + 2 it returns 2, and the loop reading up to row 4 shows that the cursor does
// not go by that number.
INSTANTIATE_TEST_SUITE_P(
    Counts, HugeCount,
    ::testing::Values(CountCase{"TwoToThe31", 1ull << 31, INT32_MIN},
                      CountCase{"TwoToThe31PlusOne", (1ull << 31) + 1, INT32_MIN + 1},
                      CountCase{"TwoToThe32MinusOne", (1ull << 32) - 1, -1},
                      CountCase{"TwoToThe32PlusTwo", (1ull << 32) + 2, 2}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.label; });

// ---- column values ----

// Two columns named "name": the lower position must win. The zero byte sits inside the
// value; NULL and the empty text both read as empty.
const std::vector<const char*> ValueNames = {"url", "name", "name", "empty", "nul", "zero"};
// Read as a C string this ends after "ab"; the bytes behind the zero are there to show that they
// are not picked up.
const char ZeroInside[] = "ab\0cd";
const char* const ValueCells[] = {
    "http://www.example.com/", "first", "second", "", nullptr, ZeroInside};

struct ValueCase {
    const char* label;
    const char* asked;
    std::string expected;
};

class ColumnValue : public FakeSession, public ::testing::WithParamInterface<ValueCase> {};

// The statement's text does not matter: apart from the character set check and SET NAMES, the fake
// answers any text from its script.
TEST_P(ColumnValue, ByName) {
    const ValueCase& c = GetParam();
    FFake.result(ValueNames, 1, ValueCells);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    ASSERT_EQ(session.Query("select;"), 1);
    EXPECT_EQ(session.FieldByName(c.asked), c.expected);
}

// Blanks and control characters around the asked name are dropped and capitals are folded, but a
// blank inside stays, so "u rl" finds nothing. An absent column reads as empty, just like a NULL;
// FieldIndex tells the two apart with -1.
INSTANTIATE_TEST_SUITE_P(
    Names, ColumnValue,
    ::testing::Values(ValueCase{"Exact", "url", "http://www.example.com/"},
                      ValueCase{"BlanksAndCapitals", " URL ", "http://www.example.com/"},
                      ValueCase{"ControlCharactersAround", "\t\nUrl\r", "http://www.example.com/"},
                      ValueCase{"TwoOfOneNameLowerWins", "NAME", "first"},
                      ValueCase{"Empty", "empty", ""}, ValueCase{"Null", "nul", ""},
                      ValueCase{"ZeroByteInside", "zero", "ab"}, ValueCase{"Absent", "mac", ""},
                      ValueCase{"BlankInsideIsNotTrimmed", "u rl", ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.label; });

// ASCII names fold plainly in every locale; the suite runs this under a Turkish one too.
TEST_F(FakeSession, CapitalIFindsItsColumnInAnyLocale) {
    const std::vector<const char*> names = {"time", "ip"};
    const char* const cells[] = {"2007-03-15 23:00:00", "192.168.1.1"};
    FFake.result(names, 1, cells);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    ASSERT_EQ(session.Query("select;"), 1);
    EXPECT_EQ(session.FieldIndex("TIME"), 0);
    EXPECT_EQ(session.FieldIndex("Ip"), 1);
    EXPECT_EQ(session.FieldByName("IP"), "192.168.1.1");
}

TEST_F(FakeSession, FieldPositionsOutsideTheRowGiveEmptyTexts) {
    FFake.result(ValueNames, 1, ValueCells);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    ASSERT_EQ(session.Query("select;"), 1);
    EXPECT_EQ(session.FieldIndex("name"), 1);
    EXPECT_EQ(session.FieldIndex("zero"), 5);
    EXPECT_EQ(session.FieldIndex("mac"), -1);
    // -1 is what FieldIndex gives for an absent column, so passing it straight on must be
    // harmless. The row has six columns, which makes 5 the last valid position and 6 the first one
    // outside.
    EXPECT_EQ(session.FieldByIndex(-1), "");
    EXPECT_EQ(session.FieldByIndex(5), "ab");
    EXPECT_EQ(session.FieldByIndex(6), "");
    EXPECT_EQ(session.FieldByIndex(INT32_MAX), "");
}

// ---- the listing ----

TEST_F(FakeSession, ListingSeeksOnlyAtFirst) {
    const long long rows = 1000;
    FFake.set("synthetic_rows", rows);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    // Removes the login's own character set check, whose mysql_fetch_row would otherwise be
    // counted below.
    FFake.clearCalls();
    ASSERT_EQ(session.Query("select n from t;"), rows);
    for (long long row = 1; row < rows; ++row) {
        session.Next();
        ASSERT_EQ(session.FieldByName("n"), std::to_string(row));
    }
    EXPECT_FALSE(session.Eof());
    session.Next();
    EXPECT_TRUE(session.Eof());
    // Stepping past the end leaves the last row readable, here row 999.
    EXPECT_EQ(session.FieldByName("n"), std::to_string(rows - 1));
    EXPECT_EQ(FFake.calls("mysql_data_seek"), Calls{"mysql_data_seek 0"});
    // One fetch by Query and 999 by the loop. The final Next must not fetch, since the fake logs
    // even an attempt that finds no row.
    EXPECT_EQ(FFake.calls("mysql_fetch_row").size(), static_cast<std::size_t>(rows));

    // A new result starts with a seek again.
    FFake.clearCalls();
    ASSERT_EQ(session.Query("select n from t;"), rows);
    session.Next();
    EXPECT_EQ(session.FieldByName("n"), "1");
    EXPECT_EQ(FFake.calls("mysql_data_seek"), Calls{"mysql_data_seek 0"});
}

TEST_F(FakeSession, ResultWithoutRowsIsAtTheEndAtOnce) {
    // The cells may be null because no row is ever read. The answer 0 is a successful empty
    // result, unlike the -1 of a failure.
    FFake.result(ThreeRowNames, 0, nullptr);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    EXPECT_EQ(session.Query("select id, url from ielog where 0;"), 0);
    EXPECT_TRUE(session.Eof());
    EXPECT_EQ(session.FieldByName("url"), "");
    session.Next();
    EXPECT_TRUE(session.Eof());
}

// ---- escaping ----

struct EscapeCase {
    const char* label;
    // A std::string rather than a C string, so that a zero byte can be part of the text.
    std::string text;
    unsigned long long libraryAnswer; // 0: the length the library really wrote
    std::string expected;
};

class Escape : public FakeSession, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(Escape, TakesTheLibrarysLength) {
    const EscapeCase& c = GetParam();
    // The fake still writes the escaped text into the buffer and changes only the length it
    // reports, so the session has to go by that answer and not by the buffer.
    FFake.set("escape_answer", c.libraryAnswer);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    FFake.clearCalls();
    EXPECT_EQ(session.EscapeString(c.text), c.expected);
    // A single call with the length in bytes, 4 for "it's", and no ping before it. The empty text
    // goes to the library too, with length 0.
    EXPECT_EQ(FFake.calls(), Calls{"mysql_real_escape_string " + std::to_string(c.text.size())});
}

// "it's" grows from 4 to 5 bytes. The zero byte becomes a backslash and the digit 0, and its text
// needs the explicit length 3 because the literal alone would end after "a". ULONG_MAX is the
// library's sign of failure and must give an empty text, not a length.
INSTANTIATE_TEST_SUITE_P(
    Texts, Escape,
    ::testing::Values(EscapeCase{"Quote", "it's", 0, "it\\'s"}, EscapeCase{"Empty", "", 0, ""},
                      EscapeCase{"ZeroByte", std::string("a\0b", 3), 0, "a\\0b"},
                      EscapeCase{"LibraryReportsFailure", "it's", ULONG_MAX, ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.label; });

// A failed escape returns the same empty text as an empty value, so the caller cannot see the
// difference. The session therefore remembers the failure and answers the next statement with -1
// itself.
TEST_F(FakeSession, AFailedEscapeKeepsTheNextStatementFromTheServer) {
    FFake.set("escape_answer", ULONG_MAX);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    EXPECT_EQ(session.EscapeString("it's"), "");
    FFake.clearCalls();
    // The statement around the empty value would match every row.
    EXPECT_EQ(session.Query("select * from ielog where name like \"%%\";"), -1);
    EXPECT_EQ(FFake.calls("mysql_real_query"), Calls{});
    // Only that one statement: the next goes out again.
    EXPECT_EQ(session.Query("select 1;"), 0);
}

// ---- the connection's character set ----

struct CharsetCase {
    const char* label;
    unsigned long long server; // the fake's server_charset
    bool connected;
    // The calls expected directly after mysql_init and mysql_real_connect; later ones are not
    // compared.
    Calls afterLogin;
};

class CharsetAgreement : public FakeSession, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(CharsetAgreement, IsCheckedAndSetOnceOrTheSessionStaysUnconnected) {
    const CharsetCase& c = GetParam();
    FFake.set("server_charset", c.server);
    std::vector<std::string> told;
    // Collects what the session reports, as step and text; the number between them is ignored. The
    // list is declared outside the block because the session writes to it through this reference.
    auto tell = [&](std::string_view step, unsigned int, std::string_view text) {
        told.push_back(std::string(step) + ": " + std::string(text));
    };
    {
        TMySQLClass session("db.test", "orv", "secret", "ie", TConnectionOptions{}, tell);
        // The lookup goes by prefix and could return longer option numbers as well, so the count
        // takes only entries that are equal.
        const Calls options7 = FFake.calls("mysql_options 7");
        EXPECT_EQ(std::count(options7.begin(), options7.end(), "mysql_options 7"),
                  1); // the handshake's
        EXPECT_EQ(session.Connected(), c.connected);
        if (!c.connected) expectUnconnectedAnswers(session);
        Calls calls = FFake.callsWithout("mysql_options");
        calls.erase(calls.begin(), calls.begin() + 2); // init and connect
        // Cuts off what follows the expected part, such as the ping made by Connected above.
        // Taking the smaller size means that a log that is too short is not padded and still fails
        // the comparison.
        calls.resize(std::min(calls.size(), c.afterLogin.size()));
        EXPECT_EQ(calls, c.afterLogin);
    }
    // Exactly one close either way: by the end of the session when it connected, or for the handle
    // of a connection that was given up.
    EXPECT_EQ(FFake.calls("mysql_close").size(), 1u);
    if (c.connected) {
        EXPECT_EQ(told, std::vector<std::string>{});
    } else {
        // The three server values are the cells of the last check, still gbk after SET NAMES; the
        // library's own value did follow to utf8mb4, and that mismatch is what ends the session.
        EXPECT_EQ(told, std::vector<std::string>{
                            "charset: no agreement on the character set utf8mb4: the server "
                            "reads gbk, converts to gbk, answers in gbk; the library "
                            "escapes for utf8mb4"});
    }
}

// With 0 the first check agrees and no SET NAMES is sent. With 1 and 2 the first check finds gbk,
// so SET NAMES goes out once and the check is repeated. The calls are the same in both; only the
// second answer, utf8mb4 or gbk, decides whether the session is connected.
INSTANTIATE_TEST_SUITE_P(
    Servers, CharsetAgreement,
    ::testing::Values(
        CharsetCase{"HonoursTheHandshake", 0, true, CharsetCheck},
        CharsetCase{
            "ForcesItsOwnUntilSetNames", 1, true,
            concat(concat(CharsetCheck, {"mysql_real_query SET NAMES utf8mb4"}), CharsetCheck)},
        CharsetCase{
            "KeepsForcingItsOwn", 2, false,
            concat(concat(CharsetCheck, {"mysql_real_query SET NAMES utf8mb4"}), CharsetCheck)}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.label; });

} // namespace
