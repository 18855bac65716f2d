// Hostile filter values against the real server in several sql_modes, and on servers
// that force a multi-byte character set on the connection: each value must reach the
// server as the text of its literal and nothing else. The reference count of each value
// is the server's own, for the same value given as a hex literal, so it does not depend
// on our escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/search/search_recording.h"
#include "tests/support/sql_text.h"
#include "tests/support/test_server.h"

using testsupport::testServer;

namespace {

// The accounts that the fixture creates on every server.
const testsupport::TestServer Accounts{};

// The server that the searches and root's statements go to, by its socket.
std::string ServerSocket;

std::string serverSql(const std::string& sql) {
    return testsupport::rootSql(ServerSocket, sql);
}
long long serverCount(const std::string& sql) {
    return std::stoll(serverSql(sql));
}

const std::vector<std::string> SqlModeExtras = {"", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES",
                                                "NO_BACKSLASH_ESCAPES,ANSI_QUOTES"};
const std::vector<std::string> ForcedCharsets = {"gbk", "big5", "sjis"};

// What one search moves besides a smuggled statement: the session's character set check
// (a select), its search (with no row to list: the count and the listing's "limit 0"),
// and on a forcing server a SET NAMES and a second check; a server's init_connect is one
// SET of its own.
struct CounterShare {
    long long selects = 3;
    long long setOptions = 0;
};
const CounterShare NotForced{3, 0};
const CounterShare ForcedByHandshake{4, 1};
const CounterShare ForcedByInitConnect{4, 2};

// The rows this test adds carry a time no other row has.
const char* const MarkerTime = "1999-09-09 09:09:09";

// How a filter matches: the window's pattern (% and _ wildcards, the rest as typed),
// navlook-search's --literal or its --exact.
enum class Match { pattern, literal, exact };

struct FilterColumn {
    const char* column;
    std::size_t width; // characters the column holds; 0: no text of ours fits
    void (*put)(TSearchRequest&, const std::string&);
    Match match = Match::pattern;
};

const std::vector<FilterColumn>& filterColumns() {
    static const std::vector<FilterColumn> columns = {
        {"time", 0, [](TSearchRequest& r, const std::string& v) { r.TimeFilter = "=" + v; }},
        {"name", 64, [](TSearchRequest& r, const std::string& v) { r.NameFilter = v; }},
        {"url", 2048, [](TSearchRequest& r, const std::string& v) { r.UrlFilter = v; }},
        {"ip", 15, [](TSearchRequest& r, const std::string& v) { r.IpFilter = v; }},
        {"mac", 17, [](TSearchRequest& r, const std::string& v) { r.MacFilter = v; }},
        {"name", 64,
         [](TSearchRequest& r, const std::string& v) {
             r.NameFilter = v;
             r.LiteralPatterns = true;
         },
         Match::literal},
        {"url", 2048,
         [](TSearchRequest& r, const std::string& v) {
             r.UrlFilter = v;
             r.ExactFilters = true;
         },
         Match::exact},
    };
    return columns;
}

std::string decodeHexEscapes(const std::string& line) {
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\x") == 0 && i + 3 < line.size() &&
            std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
            value += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            value += line[i];
        }
    }
    return value;
}

std::vector<std::string> hostileValues() {
    const char* source = std::getenv("NAVLOOK_SOURCE_DIR");
    if (source == nullptr) throw std::runtime_error("NAVLOOK_SOURCE_DIR is not set");
    std::ifstream file(std::string(source) + "/tests/search/injection_payloads.txt",
                       std::ios::binary);
    if (!file) throw std::runtime_error("cannot read injection_payloads.txt");
    std::vector<std::string> values;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line.rfind("## ", 0) != 0) values.push_back(decodeHexEscapes(line));

    // Long texts, far beyond every column, each hostile all the way through.
    values.push_back(std::string(20000, '\''));
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "\\'";
    values.push_back(text);
    text.clear();
    while (text.size() < 65536)
        text += "' or 1=1 -- \" or \"\"=\"";
    values.push_back(text);
    text.clear();
    for (int i = 0; i < 5000; ++i)
        text += "%_";
    values.push_back(text);
    text.clear();
    while (text.size() < 200000)
        text += "财务' or \\' 电脑\" ; ";
    values.push_back(text);
    return values;
}

long utf8Length(const std::string& text);

// The value as the server would read it from our connection, but written in hex. Valid
// text is introduced as utf8mb4: a bare hex literal is binary, and under
// NO_BACKSLASH_ESCAPES the server then drops LIKE's backslash escape when it compares
// with a DATETIME column, which a text literal keeps. Invalid UTF-8 cannot be introduced
// as utf8mb4, so it stays binary.
std::string hexLiteral(const std::string& value) {
    return (utf8Length(value) >= 0 ? "_utf8mb4 X'" : "X'") + testsupport::hexBytes(value) + "'";
}

// The characters of valid UTF-8 text as the server accepts it for utf8mb4, or -1.
long utf8Length(const std::string& text) {
    long chars = 0;
    for (std::size_t i = 0; i < text.size(); ++chars) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80                 ? 1
                        : c >= 0xC2 && c <= 0xDF ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (n == 0 || i + n > text.size()) return -1;
        unsigned code = n == 1 ? c : c & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return -1;
            code = code << 6 | (d & 0x3F);
        }
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return -1;
        i += n;
    }
    return chars;
}

// Readable in a failure message: control and non-ASCII bytes as \xHH, long texts cut.
std::string shown(const std::string& value) {
    std::string out;
    for (unsigned char c : value.substr(0, 80)) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += "\\x" + testsupport::hexBytes(std::string(1, static_cast<char>(c)));
    }
    return value.size() > 80 ? out + "... (" + std::to_string(value.size()) + " bytes)" : out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Counters of the server that a statement smuggled past its literal would move.
std::map<std::string, long long> statementCounters() {
    std::map<std::string, long long> counters;
    for (const std::string& line : lines(serverSql(
             "show global status where variable_name in ('Com_select', 'Com_insert', "
             "'Com_update', 'Com_delete', 'Com_drop_table', 'Com_create_table', "
             "'Com_truncate', 'Com_grant', 'Com_kill', 'Com_shutdown', 'Com_do', "
             "'Com_prepare_sql', 'Com_ha_open', 'Com_set_option', 'Com_alter_table');"))) {
        const std::size_t tab = line.find('\t');
        counters[line.substr(0, tab)] = std::stoll(line.substr(tab + 1));
    }
    return counters;
}

// The character set that a new connection of the reading user gets, the handshake
// asking for utf8mb4.
std::string charsetOfNewConnections() {
    FILE* pipe =
        popen(("mariadb --no-defaults --batch --skip-column-names --default-character-set=utf8mb4 "
               "-u" +
               Accounts.user + " -p" + Accounts.password + " --socket='" + ServerSocket +
               "' -e 'select @@character_set_client' 2>&1")
                  .c_str(),
              "r");
    if (pipe == nullptr) return "";
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    std::string out(buffer, n);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class SearchInjection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
        ServerSocket = testServer().socket;
        OriginalSqlMode = lines(serverSql("select @@global.sql_mode;")).at(0);
        Values = hostileValues();
        addRowsOfTheValues();
    }

    // Rows that hold the hostile texts themselves, so that matches are not all empty.
    static void addRowsOfTheValues() {
        std::string sql =
            std::string("delete from ie.ielog where time = '") + MarkerTime + "';" +
            "drop table if exists ie.navlook_canary;"
            "create table ie.navlook_canary (v int); insert into ie.navlook_canary values (1);";
        for (const std::string& value : Values) {
            const long chars = utf8Length(value);
            std::string row = std::string("('") + MarkerTime + "'";
            bool any = false;
            for (const FilterColumn& c : filterColumns()) {
                if (c.width == 0 || c.match != Match::pattern) continue;
                const bool fits = chars >= 0 && static_cast<std::size_t>(chars) <= c.width;
                row += fits ? ", X'" + testsupport::hexBytes(value) + "'" : ", NULL";
                any = any || fits;
            }
            if (any)
                sql += "insert into ie.ielog (time, name, url, ip, mac) values " + row + ");\n";
        }
        serverSql(sql);
        RowsBefore = serverCount("select count(*) from ie.ielog;");
    }

    static void TearDownTestSuite() {
        if (!OriginalSqlMode.empty()) serverSql("set global sql_mode = '" + OriginalSqlMode + "';");
        serverSql(std::string("set global init_connect = '';") +
                  "delete from ie.ielog where time = '" + MarkerTime + "';" +
                  "drop table if exists ie.navlook_canary;");
        mysql::FreeClientLibrary();
    }

    // Sets the global sql_mode and gives it back as the server spells it.
    static std::string setGlobalSqlMode(const std::string& mode) {
        serverSql("set global sql_mode = '" + mode + "';");
        const std::string global = lines(serverSql("select @@global.sql_mode;")).at(0);
        // New connections take the global value: check it on one.
        EXPECT_EQ(lines(serverSql("select @@session.sql_mode;")).at(0), global);
        return global;
    }

    // The table and the canary as before the searches.
    static void expectNothingChanged() {
        EXPECT_EQ(serverSql("select v from ie.navlook_canary;"), "1\n");
        EXPECT_EQ(serverCount("select count(*) from ie.ielog;"), RowsBefore);
        EXPECT_EQ(serverCount("select count(*) from ie.ielog where name = 'pwned';"), 0);
        EXPECT_EQ(serverCount(
                      "select count(*) from information_schema.tables where table_name = 'pwned';"),
                  0);
    }

    // searchAll in every sql_mode, as the reading user.
    static void searchAllInEverySqlMode(const std::string& label, CounterShare share) {
        for (const std::string& extra : SqlModeExtras) {
            const std::string mode =
                setGlobalSqlMode(extra.empty() ? OriginalSqlMode : OriginalSqlMode + "," + extra);
            searchAll(label + ", " + mode, Accounts.user, Accounts.password, share);
        }
        serverSql("set global sql_mode = '" + OriginalSqlMode + "';");
    }

    // Every value in every filter, as one user, in the current sql_mode.
    static void searchAll(const std::string& mode, const std::string& user,
                          const std::string& password, CounterShare share = NotForced) {
        std::vector<long long> counts;
        TConnectionOptions options;
        options.socket = ServerSocket;
        const std::map<std::string, long long> before = statementCounters();
        for (const std::string& value : Values) {
            for (const FilterColumn& c : filterColumns()) {
                TSearchRequest request;
                request.Host = "localhost";
                request.User = user;
                request.Password = password;
                request.RowLimitText = "0";
                request.Advanced = true;
                c.put(request, value);
                SearchRecording recording;
                RunSearch(request, options, recording, recording.Notify());
                ASSERT_EQ(recording.events.size(), 2u) << shown(value);
                ASSERT_EQ(recording.events[0], ConnectedLine);
                counts.push_back(countOfSearch(recording.events));
            }
        }
        std::map<std::string, long long> after = statementCounters();
        // The session's own statements for each search, and nothing else reached the server.
        const auto searches = static_cast<long long>(counts.size());
        after["Com_select"] -= searches * share.selects;
        after["Com_set_option"] -= searches * share.setOptions;
        EXPECT_EQ(after, before) << mode << " as " << user;

        // The server's own reading of each value: a pattern's wildcards are % and _ alone
        // (the escape character is named, so no backslash is one), a literal value has
        // none, an exact one is the whole of the column's text. The server does the
        // replacing, on the value as a hex literal.
        std::string reference = "set names utf8mb4;\n";
        for (const std::string& value : Values)
            for (const FilterColumn& c : filterColumns()) {
                const std::string column = std::string("`") + c.column + "`";
                const std::string hex = hexLiteral(value);
                reference += "select count(*) from ie.ielog where ";
                switch (c.match) {
                case Match::pattern:
                    reference += column + " like concat('%', replace(" + hex +
                                 ", '!', '!!'), '%') escape '!';\n";
                    break;
                case Match::literal:
                    reference += column + " like concat('%', replace(replace(replace(" + hex +
                                 ", '!', '!!'), '%', '!%'), '_', '!_'), '%') escape '!';\n";
                    break;
                case Match::exact:
                    // concat: bytes that are no UTF-8 compare as they are, as in the patterns.
                    reference += column + " = concat('', " + hex + ");\n";
                    break;
                }
            }
        const std::vector<std::string> expected = lines(serverSql(reference));
        ASSERT_EQ(expected.size(), counts.size());

        int mismatches = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const std::string& value = Values[i / filterColumns().size()];
            const FilterColumn& filter = filterColumns()[i % filterColumns().size()];
            const std::string column =
                std::string(filter.column) + (filter.match == Match::literal ? " --literal"
                                              : filter.match == Match::exact ? " --exact"
                                                                             : "");
            if (counts[i] == std::stoll(expected[i])) continue;
            if (++mismatches <= 20) {
                ADD_FAILURE() << mode << " as " << user << ", " << column << " filter '"
                              << shown(value) << "': counted " << counts[i]
                              << ", the server's own count is " << expected[i];
            }
        }
        EXPECT_EQ(mismatches, 0) << "mismatches in " << mode << " as " << user;
    }

    static inline std::string OriginalSqlMode;
    static inline std::vector<std::string> Values;
    static inline long long RowsBefore = 0;
};

} // namespace

TEST_F(SearchInjection, NoValueLeavesItsLiteralInAnySqlMode) {
    ASSERT_GE(Values.size(), 200u);
    for (const std::string& extra : SqlModeExtras) {
        const std::string mode =
            setGlobalSqlMode(extra.empty() ? OriginalSqlMode : OriginalSqlMode + "," + extra);
        for (std::size_t from = 0, to; from < extra.size(); from = to + 1) {
            to = std::min(extra.find(',', from), extra.size());
            ASSERT_NE(mode.find(extra.substr(from, to - from)), std::string::npos) << mode;
        }
        searchAll(mode, Accounts.user, Accounts.password);
        // A user who could write, drop and grant gets no further, even where the escaping
        // has the least to do.
        if (extra == "NO_BACKSLASH_ESCAPES")
            searchAll(mode, Accounts.adminUser, Accounts.adminPassword);
    }
    serverSql("set global sql_mode = '" + OriginalSqlMode + "';");
    expectNothingChanged();
}

TEST_F(SearchInjection, ValuesStoredInTheTableFindTheirRows) {
    // Without wildcards a stored value must match at least its own row, a backslash in it
    // too: the check above would also pass if every search matched nothing.
    for (const std::string& value : Values) {
        if (utf8Length(value) < 0 || value.find_first_of("%_") != std::string::npos) continue;
        if (utf8Length(value) > 64) continue;
        TSearchRequest request;
        request.Host = "localhost";
        request.User = Accounts.user;
        request.Password = Accounts.password;
        request.RowLimitText = "0";
        request.NameFilter = value;
        TConnectionOptions options;
        options.socket = ServerSocket;
        SearchRecording recording;
        RunSearch(request, options, recording, recording.Notify());
        EXPECT_GE(countOfSearch(recording.events), 1) << shown(value);
    }
}

namespace {

// The same searches on a server of the suite's own, whose global settings the test may
// hold as long as it likes without keeping other tests from the shared one.
class PrivateServerInjection : public SearchInjection {
  protected:
    static void startOn(reliability::PrivateServer& server) {
        mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
        ServerSocket = server.socket();
        OriginalSqlMode = lines(serverSql("select @@global.sql_mode;")).at(0);
        Values = hostileValues();
        addRowsOfTheValues();
    }
};

class InitConnectServer : public PrivateServerInjection {
  protected:
    static void SetUpTestSuite() {
        static reliability::PrivateServer server("search-injection-init-connect");
        startOn(server);
    }
};

// A server that ignores the character set that the client asks for in the handshake and
// gives every connection its own, as a Simplified-Chinese log database may be set up.
class SkipHandshakeServer : public PrivateServerInjection {
  protected:
    static void SetUpTestSuite() {
        static reliability::PrivateServer server(
            "search-injection-gbk",
            "--skip-character-set-client-handshake --character-set-server=gbk");
        startOn(server);
    }

    // What the server would have been started with as --character-set-server, for the
    // connections that come after.
    static void forceCharset(const std::string& charset) {
        serverSql("set global character_set_server = " + charset + ", character_set_client = " +
                  charset + ", character_set_connection = " + charset +
                  ", character_set_results = " + charset + ";");
    }
};

// The log as other software stored it: Chinese names in gbk columns, and the same names
// as GBK bytes in latin1 columns, each a table that takes the place of ielog in turn.
const char* const GbkTables = R"(
set names utf8mb4;
drop table if exists ie.ielog_gbk, ie.ielog_latin1;
create table ie.ielog_gbk (id int auto_increment primary key, time datetime,
    name varchar(64), url varchar(2048), ip varchar(15), mac varchar(17)) character set gbk;
insert into ie.ielog_gbk (time, name, url, ip, mac) values
    ('2007-03-20 08:00:00', '财务-01', 'http://例子.cn/财务', '10.0.0.1', '00-11-22-33-44-01'),
    ('2007-03-20 09:00:00', '财务部-02', 'http://example.cn/', '10.0.0.2', '00-11-22-33-44-02'),
    ('2007-03-20 10:00:00', '研发-03', 'http://example.cn/财务', '10.0.0.3', '00-11-22-33-44-03');
create table ie.ielog_latin1 (id int auto_increment primary key, time datetime,
    name varchar(64), url varchar(2048), ip varchar(15), mac varchar(17)) character set latin1;
insert into ie.ielog_latin1 select id, time, unhex(hex(convert(name using gbk))),
    unhex(hex(convert(url using gbk))), ip, mac from ie.ielog_gbk;
)";

struct GbkLogCase {
    const char* label;
    const char* table;   // takes the place of ielog
    const char* charset; // the charset setting
    const char* nameFilter;
    long long count;
};

} // namespace

TEST_F(InitConnectServer, NoValueLeavesItsLiteralWhenInitConnectForcesACharacterSet) {
    for (const std::string& charset : ForcedCharsets) {
        serverSql("set global init_connect = 'SET NAMES " + charset + "';");
        // init_connect spares privileged users, so the reading user shows that it holds.
        ASSERT_EQ(charsetOfNewConnections(), charset);
        searchAllInEverySqlMode("init_connect SET NAMES " + charset, ForcedByInitConnect);
    }
    serverSql("set global init_connect = '';");
    expectNothingChanged();
}

TEST_F(SkipHandshakeServer, NoValueLeavesItsLiteralWhenTheServerIgnoresTheHandshake) {
    for (const std::string& charset : ForcedCharsets) {
        // gbk is the server's own from its start.
        if (charset != "gbk") forceCharset(charset);
        ASSERT_EQ(charsetOfNewConnections(), charset);
        searchAllInEverySqlMode("skip-character-set-client-handshake, " + charset,
                                ForcedByHandshake);
    }
    expectNothingChanged();
}

TEST_F(SkipHandshakeServer, AGbkLogReadsAndMatchesInUtf8) {
    forceCharset("gbk");
    serverSql(GbkTables);
    const std::string firstLine =
        "日期：2007-03-20 08:00:00 - 机器名：财务-01 - 网址：http://例子.cn/财务";
    const std::string secondLine =
        "日期：2007-03-20 09:00:00 - 机器名：财务部-02 - 网址：http://example.cn/";
    const GbkLogCase cases[] = {
        // The server converts between the columns' gbk and the connection's utf8mb4.
        {"gbk columns", "ielog_gbk", "utf8mb4", "财务", 2},
        {"gbk columns, charset gbk", "ielog_gbk", "gbk", "财务", 2},
        // latin1 is latin1: Chinese text has no place in it, so the filter is no statement
        // rather than a byte-wise match that would find the wrong rows.
        {"GBK bytes in latin1 columns, charset latin1", "ielog_latin1", "latin1", "财务", -1},
        // Without the setting the server cannot compare Chinese text with latin1 columns
        // and fails the statement.
        {"GBK bytes in latin1 columns, default charset", "ielog_latin1", "utf8mb4", "财务", -1},
        // A filter that the connection cannot carry is no statement at all.
        {"a character GBK lacks, charset gbk", "ielog_gbk", "gbk", "财务\xF0\x9F\x98\x80", -1},
        {"a character GBK lacks, charset latin1", "ielog_latin1", "latin1", "\xF0\x9F\x98\x80", -1},
    };
    for (const GbkLogCase& c : cases) {
        SCOPED_TRACE(c.label);
        serverSql(std::string("rename table ie.ielog to ie.ielog_kept, ie.") + c.table +
                  " to ie.ielog;");
        TSearchRequest request;
        request.Host = "localhost";
        request.User = Accounts.user;
        request.Password = Accounts.password;
        request.RowLimitText = "10";
        request.NameFilter = c.nameFilter;
        TConnectionOptions options;
        options.socket = ServerSocket;
        options.charset = c.charset;
        SearchRecording recording;
        RunSearch(request, options, recording, recording.Notify());
        serverSql(std::string("rename table ie.ielog to ie.") + c.table +
                  ", ie.ielog_kept to ie.ielog;");

        ASSERT_GE(recording.events.size(), 2u);
        EXPECT_EQ(recording.events[0], ConnectedLine);
        EXPECT_EQ(countOfSearch(recording.events), c.count);
        if (c.count == 2) {
            ASSERT_EQ(recording.events.size(), 4u);
            EXPECT_EQ(recording.events[2], firstLine);
            EXPECT_EQ(recording.events[3], secondLine);
        }
    }
}
