// Rows as a careless or hostile logger may write them: every row still makes exactly one
// line, its values whole, zero bytes too, with their controls shown as signs, in the search's
// lines and in navlook-search's standard output.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/recording.h"
#include "tests/support/program_run.h"

using namespace reliability;
using Value = std::optional<std::string>; // nullopt is SQL NULL

namespace {

struct HostileRow {
    Value time, name, url, ip, mac;
    std::string line; // the advanced result line the row makes
};

std::string literal(const Value& value) {
    if (!value) return "NULL";
    if (value->empty()) return "''";
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "X'";
    for (unsigned char c : *value) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex + "'";
}

std::string advancedLine(const std::string& time, const std::string& name, const std::string& url,
                         const std::string& ip, const std::string& mac) {
    return "日期：" + time + " - 机器名：" + name + " - IP地址：" + ip + " - MAC地址：" + mac +
           " - 网址：" + url;
}

std::string controlCharacters() {
    std::string text = "PC";
    for (char c = 1; c < 32; ++c)
        text += c;
    return text + "\x7f" + "end";
}

const std::string FormatName = "PC-\u202etxt.exe";
const std::string FormatUrl = "http://pay\u200bpal.example.com/\ufeff\u00ad";
const std::string FormatIp = "10.0.0.3\U000E0001\U000E0041\U000E007F";
const std::string FormatMac = "\u2066\u200f\u061c";

std::vector<HostileRow> hostileRows() {
    using namespace std::string_literals;
    const std::string when = "2007-03-15 23:00:00";
    const std::string longUrl = "http://long.example.com/" + std::string(64 * 1024, 'a');
    return {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         advancedLine("", "", "", "", "")},
        {when, "", "", "", "", advancedLine(when, "", "", "", "")},
        {when, "PC-LONG", longUrl, "10.0.0.1", "00-00-00-00-00-01",
         advancedLine(when, "PC-LONG", longUrl, "10.0.0.1", "00-00-00-00-00-01")},
        {when, controlCharacters(), "http://ctl.example.com/", "\t", "\r\n",
         advancedLine(when, "PC␁␂␃␄␅␆␇␈␉␊␋␌␍␎␏␐␑␒␓␔␕␖␗␘␙␚␛␜␝␞␟␡end", "http://ctl.example.com/", "␉",
                      "␍␊")},
        // A line end and a CR that would forge a visit; a title, a cleared screen.
        {when, "PC-1", "http://a.example.com/\n日期：2007-01-01 00:00:00 - 机器名：FORGED",
         "\x1b]0;owned\x07", "\r日期：",
         advancedLine(when, "PC-1",
                      "http://a.example.com/␊日期：2007-01-01 00:00:00 - 机器名：FORGED",
                      "␛]0;owned␇", "␍日期：")},
        {when, "\x1b[2J\x1b[H", "http://b.example.com/\u2028next\u2029", "\u0085",
         "\xc2\x9b"
         "31m",
         advancedLine(when, "␛[2J␛[H", "http://b.example.com/␤next¶", "␦", "␦31m")},
        // Broken UTF-8, lone bytes 0x80-0x9F, and a valid code-page-936 pair.
        {when, "\xff\xfe\xc3\x28\x80\xe2\x82\xb2\xe2\xca\xd4", "http://bytes.example.com/\xa0",
         "\xc0\xaf", "\xed\xa0\x80",
         advancedLine(when, "\xff\xfe\xc3\x28␦₲\xe2\xca\xd4", "http://bytes.example.com/\xa0",
                      "\xc0\xaf", "\xed\xa0␦")},
        {when, "AB\0CD"s, "\0http://hidden.example.com/"s, "10.0.0.2\0 and more"s, "\0"s,
         advancedLine(when, "AB␀CD", "␀http://hidden.example.com/", "10.0.0.2␀ and more", "␀")},
        // Format characters that show nothing: a name turned round by a bidi override, a
        // host split by a zero width space, a hidden tag text, an isolate left open.
        {when, FormatName, FormatUrl, FormatIp, FormatMac,
         advancedLine(when, "PC-<U+202E>txt.exe",
                      "http://pay<U+200B>pal.example.com/<U+FEFF><U+00AD>",
                      "10.0.0.3<U+E0001><U+E0041><U+E007F>", "<U+2066><U+200F><U+061C>")},
        {when, "'; drop table ielog; --", "\" or \"\"=\"", "\\", "%_",
         advancedLine(when, "'; drop table ielog; --", "\" or \"\"=\"", "\\", "%_")},
    };
}

// The private server, its table holding the hostile rows alone.
class HostileRows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>("hostile");
        std::string sql =
            "DROP TABLE ie.ielog;"
            "CREATE TABLE ie.ielog (id INT AUTO_INCREMENT PRIMARY KEY, time DATETIME,"
            " name VARBINARY(255), url MEDIUMBLOB, ip VARBINARY(64), mac VARBINARY(64));";
        for (const HostileRow& row : hostileRows())
            sql += "INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES (" + literal(row.time) +
                   "," + literal(row.name) + "," + literal(row.url) + "," + literal(row.ip) + "," +
                   literal(row.mac) + ");";
        server->sql(sql);
    }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<PrivateServer> server;
};

TEST_F(HostileRows, EveryRowMakesOneLineWithItsValuesShown) {
    const std::vector<HostileRow> rows = hostileRows();
    ASSERT_EQ(server->sql("SELECT LENGTH(url) FROM ie.ielog WHERE name = 'PC-LONG';"), "65560\n");

    pointClientAt(server->socket());
    TSearchRequest request = localRequest();
    request.Advanced = true;
    const std::vector<std::string> lines = searchLines(request);
    mysql::FreeClientLibrary();

    ASSERT_EQ(lines.size(), rows.size() + 2);
    EXPECT_EQ(lines[0], ConnectedLine);
    EXPECT_EQ(lines[1], "查询结果：" + std::to_string(rows.size()) + " 条");
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(lines[i + 2], rows[i].line) << "row " << i + 1;
}

// What a terminal could take for a control: a C0 byte other than the line end, DEL, a C1
// control or a line or paragraph separator in UTF-8.
std::size_t controlAt(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if ((c < 0x20 && c != '\n') || c == 0x7f || (c == 0xc2 && next >= 0x80 && next <= 0x9f) ||
            (c == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)))
            return i;
    }
    return std::string::npos;
}

// On a terminal, as a script reads it: one line per visit, so that the count line and
// the visit lines agree, and no byte that drives the terminal.
TEST_F(HostileRows, NavlookSearchWritesOneLinePerVisitAndNoControl) {
    const std::string folder = testsupport::makeTempFolder("navlook-hostile");
    for (const bool advanced : {false, true}) {
        testsupport::RunSetup setup;
        setup.args = {"--host", "localhost", "--user", "orv", "--password-stdin"};
        if (advanced) setup.args.push_back("--advanced");
        setup.env = {"MYSQL_UNIX_PORT=" + server->socket()};
        setup.input = "navlook-test\n";
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(controlAt(r.out), std::string::npos) << r.out;

        std::vector<std::string> lines;
        for (std::size_t start = 0; start < r.out.size();) {
            const std::size_t end = r.out.find('\n', start);
            lines.push_back(r.out.substr(start, end - start));
            start = end == std::string::npos ? r.out.size() : end + 1;
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], ConnectedLine);
        EXPECT_EQ(lines[1], "查询结果：" + std::to_string(lines.size() - 2) + " 条");
        EXPECT_EQ(lines.size() - 2, hostileRows().size());
        for (std::size_t i = 2; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind("日期：", 0), 0u) << lines[i];
    }
    testsupport::removeFolder(folder);
}

// The data formats are for programs: the format characters that the lines show as their
// codes reach them byte for byte.
TEST_F(HostileRows, DataFormatsKeepFormatCharactersExact) {
    const std::string folder = testsupport::makeTempFolder("navlook-hostile");
    for (const char* format : {"tsv", "csv", "json"}) {
        SCOPED_TRACE(format);
        testsupport::RunSetup setup;
        setup.args = {"--host",           "localhost",  "--user",   "orv",
                      "--password-stdin", "--advanced", "--format", format};
        setup.env = {"MYSQL_UNIX_PORT=" + server->socket()};
        setup.input = "navlook-test\n";
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& value : {FormatName, FormatUrl, FormatIp, FormatMac})
            EXPECT_NE(r.out.find(value), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("<U+"), std::string::npos) << r.out;
    }
    testsupport::removeFolder(folder);
}

} // namespace
