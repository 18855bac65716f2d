// navlook-search --report as a script or a terminal sees it, against a server of the
// test's own: each kind in each format read back and held to the server's own GROUP BY,
// the lines format's alignment, and the bad usage refused before anything connects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/lines_report_sink.h"
#include "platform/display_width.h"
#include "platform/visible_text.h"
#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"

namespace {

// Names a report must keep apart and show as data: controls, an escape sequence and a
// bidi override, double-width characters, the CSV and TSV separators and quotes.
constexpr const char* HostileRows =
    "INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES"
    " ('2007-03-20 01:00:00', 'pc-a01', 'HTTP://WWW.EXAMPLE.COM/x', '192.168.1.11', "
    "'00-11-22-33-44-01'),"
    " ('2007-03-20 02:00:00', 'PC\\tX\\nY\\\\Z', 'http://[2001:db8::1]:80/', '10.0.0.8', ''),"
    " ('2007-03-20 03:00:00', CONCAT('evil', CHAR(27), '[31m', _utf8mb4 x'E280AE', 'txt'), "
    "'javascript:alert(1)', NULL, NULL),"
    " ('2007-03-21 04:00:00', 'a,\"b\"', 'example.net/x', '10.0.0.9', 'AA'),"
    " ('2007-03-21 05:00:00', '财务-电脑', 'http://例子.example.com/', '10.0.0.8', 'AA'),"
    " (NULL, '财务-电脑', NULL, '10.0.0.8', 'AA');";

std::unique_ptr<reliability::PrivateServer> server;
std::string configHome;

class ReportFormats : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<reliability::PrivateServer>("report-formats");
        server->sql(HostileRows);
        configHome = testsupport::makeTempFolder("navlook-report");
    }
    static void TearDownTestSuite() {
        server.reset();
        testsupport::removeFolder(configHome);
    }
};

testsupport::RunResult search(std::vector<std::string> args) {
    testsupport::RunSetup setup;
    setup.args = {"--no-defaults",  "--host", "localhost", "--socket",
                  server->socket(), "--user", "orv",       "--password-stdin"};
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.input = "navlook-test\n";
    return testsupport::runProgram("navlook-search", setup, configHome);
}

struct Group {
    std::optional<std::string> label;
    std::int64_t visits = 0;
    bool operator==(const Group&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Group& g) {
    return out << (g.label ? "'" + *g.label + "'" : "NULL") << ":" << g.visits;
}

std::string unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The server's own count of the kind's groups, in the report's order; sites by the host
// that the report's own statement gives, which its table of urls fixes elsewhere.
std::vector<Group> expectedGroups(const std::string& kind) {
    const std::string value = kind == "machines" ? "hex(name)"
                              : kind == "ips"    ? "hex(ip)"
                              : kind == "macs"   ? "hex(mac)"
                              : kind == "days"   ? "date_format(time, '%Y-%m-%d')"
                              : kind == "hours"  ? "hour(time)"
                                                 : "";
    const bool timeOrder = kind == "days" || kind == "hours";
    const std::string order =
        std::string(timeOrder ? "" : "count(*) desc, ") + value + " is not null, " + value;
    std::istringstream lines(server->sql("SELECT coalesce(" + value + ", 'NULL'), count(*) FROM " +
                                         "ie.ielog GROUP BY " + value + " ORDER BY " + order +
                                         ";"));
    std::vector<Group> groups;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        Group g;
        g.visits = std::stoll(line.substr(tab + 1));
        if (key != "NULL") g.label = timeOrder ? key : unhex(key);
        groups.push_back(g);
    }
    return groups;
}

std::int64_t visitsOf(const std::vector<Group>& groups) {
    std::int64_t visits = 0;
    for (const Group& g : groups)
        visits += g.visits;
    return visits;
}

std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "the output ends with a line end";
    return lines;
}

std::optional<std::string> tsvField(const std::string& field) {
    if (field == "\\N") return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            value += field[i];
            continue;
        }
        const char c = field[++i];
        value += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
    }
    return value;
}

// RFC 4180 records, CRLF ended, quotes doubled inside quoted fields; an empty field is
// NULL (and the empty text: csv cannot tell them apart).
std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                records.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                records.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.emplace_back(1);
            ++i;
        } else {
            records.back().back() += c;
        }
    }
    records.pop_back(); // after the last line end
    return records;
}

// A JSON string at text[at] (or null) after the member's opening; at moves past it. The
// escapes are those a JSON writer uses: \" \\ \/ \b \f \n \r \t and \u for the rest
// of the controls, which are all below U+0080.
std::optional<std::string> jsonMember(const std::string& text, const std::string& opening,
                                      std::size_t& at) {
    EXPECT_EQ(text.compare(at, opening.size(), opening), 0) << text;
    at += opening.size();
    if (text.compare(at, 4, "null") == 0) {
        at += 4;
        return std::nullopt;
    }
    EXPECT_EQ(text[at], '"') << text;
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] != '\\') {
            value += text[at];
            continue;
        }
        const char c = text[++at];
        if (c == 'u') {
            const long code = std::stol(text.substr(at + 1, 4), nullptr, 16);
            EXPECT_LT(code, 0x80) << text;
            value += static_cast<char>(code);
            at += 4;
        } else {
            value += c == 'b'   ? '\b'
                     : c == 'f' ? '\f'
                     : c == 'n' ? '\n'
                     : c == 'r' ? '\r'
                     : c == 't' ? '\t'
                                : c;
        }
    }
    ++at; // the closing quote
    return value;
}

// The report's records of the output in format, as (report, group) pairs.
std::vector<std::pair<std::string, Group>> readRecords(const std::string& format,
                                                       const std::string& out) {
    std::vector<std::pair<std::string, Group>> records;
    if (format == "tsv") {
        std::vector<std::string> lines = splitLines(out, "\n");
        EXPECT_EQ(lines.at(0), "report\tgroup\tvisits");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::size_t first = lines[i].find('\t');
            const std::size_t last = lines[i].rfind('\t');
            records.push_back({lines[i].substr(0, first),
                               {tsvField(lines[i].substr(first + 1, last - first - 1)),
                                std::stoll(lines[i].substr(last + 1))}});
        }
    } else if (format == "csv") {
        const auto rows = csvRecords(out);
        EXPECT_EQ(rows.at(0), (std::vector<std::string>{"report", "group", "visits"}));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].size(), 3u);
            records.push_back({rows[i][0], {rows[i][1], std::stoll(rows[i][2])}});
        }
    } else {
        for (const std::string& line : splitLines(out, "\n")) {
            std::size_t at = 0;
            const std::optional<std::string> report = jsonMember(line, "{\"report\":", at);
            const std::optional<std::string> group = jsonMember(line, ",\"group\":", at);
            const std::string visits = ",\"visits\":";
            EXPECT_EQ(line.compare(at, visits.size(), visits), 0) << line;
            EXPECT_TRUE(line.ends_with("}")) << line;
            if (!report || line.compare(at, visits.size(), visits) != 0) continue;
            records.push_back({*report, {group, std::stoll(line.substr(at + visits.size()))}});
        }
    }
    return records;
}

const char* const Kinds[] = {"machines", "days", "hours", "ips", "macs"};

TEST_F(ReportFormats, WritesEachKindInEachDataFormatAsTheServerCountsIt) {
    for (const std::string format : {"tsv", "csv", "json"}) {
        for (const std::string kind : Kinds) {
            SCOPED_TRACE(kind + " in " + format);
            const testsupport::RunResult r =
                search({"--report", kind, "--advanced", "--format", format});
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<Group> expected = expectedGroups(kind);
            // csv writes NULL as the empty field, the empty text too.
            if (format == "csv")
                for (Group& g : expected)
                    g.label = g.label.value_or("");
            std::vector<Group> groups;
            for (const auto& [report, group] : readRecords(format, r.out)) {
                EXPECT_EQ(report, kind);
                groups.push_back(group);
            }
            EXPECT_EQ(groups, expected);
            EXPECT_EQ(r.err, "navlook-search: " + kind + ": " + std::to_string(visitsOf(expected)) +
                                 " visits in " + std::to_string(expected.size()) + " groups\n");
        }
    }
}

TEST_F(ReportFormats, ShowsEachKindInLinesAsAnAlignedTableWithBars) {
    // The label, the visits, the share and the bar; the label as the lines format shows it.
    const std::regex row(R"(^(.*?) +([0-9]+)  +([0-9]+\.[0-9]%)  ((█|▏|▎|▍|▌|▋|▊|▉)+)$)");
    for (const std::string kind : Kinds) {
        SCOPED_TRACE(kind);
        const testsupport::RunResult r = search({"--report", kind, "--advanced"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<Group> expected = expectedGroups(kind);
        const std::vector<std::string> lines = splitLines(r.out, "\n");
        ASSERT_EQ(lines.size(), expected.size() + 2) << r.out;
        std::optional<std::size_t> countEnd;
        std::int64_t most = 0;
        for (const Group& g : expected)
            most = std::max(most, g.visits);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string& line = lines[i + 1];
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, row)) << line;
            std::string shown;
            if (!expected[i].label)
                shown = TLinesReportSink::NullGroup;
            else if (expected[i].label->empty())
                shown = TLinesReportSink::EmptyGroup;
            else
                platform::appendVisibleValue(shown, *expected[i].label);
            while (!shown.empty() && shown.back() == ' ')
                shown.pop_back();
            EXPECT_EQ(m[1].str(), shown);
            EXPECT_EQ(std::stoll(m[2].str()), expected[i].visits);
            EXPECT_EQ(m[4].str(), ReportBar(expected[i].visits, most, 30));
            // Every count ends in the same column, whatever the width of the text before.
            const std::size_t end = platform::displayWidth(
                std::string_view(line).substr(0, m.position(2) + m.length(2)));
            if (countEnd) {
                EXPECT_EQ(end, *countEnd) << line;
            }
            countEnd = end;
        }
        const std::string& total = lines.back();
        EXPECT_TRUE(total.starts_with("total ")) << total;
        EXPECT_TRUE(total.ends_with(" " + std::to_string(visitsOf(expected)) + "  visits in " +
                                    std::to_string(expected.size()) + " groups"))
            << total;
    }
}

TEST_F(ReportFormats, WritesEveryKindTheModeAllowsForAll) {
    for (const bool advanced : {false, true}) {
        std::vector<std::string> args = {"--report", "all", "--format", "json", "--rows", "1"};
        if (advanced) args.push_back("--advanced");
        const testsupport::RunResult r = search(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> reports;
        for (const auto& [report, group] : readRecords("json", r.out))
            reports.push_back(report);
        std::vector<std::string> expected = {"machines", "sites", "days", "hours"};
        if (advanced) expected.insert(expected.end(), {"ips", "macs"});
        EXPECT_EQ(reports, expected);
    }
    const testsupport::RunResult page = search({"--report", "all", "--format", "html"});
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_TRUE(page.out.starts_with("<!DOCTYPE html>")) << page.out.substr(0, 100);
}

TEST_F(ReportFormats, RefusesBadUsageBeforeConnecting) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--report", "users"},
         "option --report takes one of machines, sites, days, hours, ips, macs, all, not 'users'"},
        {{"--report"}, "option --report needs a value"},
        {{"--report", "machines", "--rows", "ten"},
         "option --rows takes a whole number from 0, or all, not 'ten'"},
        {{"--report", "machines", "--rows", "-1"},
         "option --rows takes a whole number from 0, or all, not '-1'"},
        {{"--report", "ips"}, "--report ips counts the addresses of the advanced mode"},
        {{"--report", "macs", "--name", "PC"},
         "--report macs counts the addresses of the advanced mode"},
        {{"--report", "all", "--report", "ips"},
         "--report ips counts the addresses of the advanced mode"},
        {{"--format", "html"}, "--format html writes reports: give --report KIND"},
        {{"--report", "days", "--forget-server", "localhost"},
         "--forget-server makes no report: give it alone"},
    };
    for (const Case& c : cases) {
        const testsupport::RunResult r = search(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find("navlook-search: " + c.message), std::string::npos) << r.err;
    }
    // The advanced mode, however it is asked for, allows them.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--report", "ips", "--advanced"},
          std::vector<std::string>{"--ip", "10.", "--report", "macs"},
          std::vector<std::string>{"--report", "ips", "--mac", "AA"}})
        EXPECT_EQ(search(args).status, 0) << args[1];
}

TEST_F(ReportFormats, TellsAFailedReportWithItsReasonAndExitsOne) {
    testsupport::RunSetup setup;
    setup.args = {"--no-defaults",  "--host",   "localhost", "--socket",
                  server->socket(), "--user",   "orv",       "--password-stdin",
                  "--report",       "machines", "--format",  "tsv"};
    setup.input = "wrong\n";
    const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, configHome);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("navlook-search: connect: 1045 (28000) Access denied"), std::string::npos)
        << r.err;
}

} // namespace
