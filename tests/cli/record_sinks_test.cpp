// The records' escaping, byte for byte, wherever the byte to escape stands in a value:
// the sinks judge a value sixteen or eight bytes at a time, so every position around the
// edges of those blocks is tried, in values of every length up to 24 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/csv_record_sink.h"
#include "cli/json_record_sink.h"
#include "cli/record_report_sink.h"
#include "cli/tsv_record_sink.h"

namespace {

using namespace std::string_literals;

enum class Format { tsv, csv, json };

// The record that the sink of format writes for a row of time "t", name value and a NULL
// url, without the header.
std::string record(Format format, const std::string& value) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (out == nullptr) return "open_memstream failed";
    {
        const auto noText = [](const std::string&) {};
        std::unique_ptr<TRecordSink> sink;
        switch (format) {
        case Format::tsv:
            sink = std::make_unique<TTsvRecordSink>(out, false, noText);
            break;
        case Format::csv:
            sink = std::make_unique<TCsvRecordSink>(out, false, noText);
            break;
        case Format::json:
            sink = std::make_unique<TJsonRecordSink>(out, false, noText);
            break;
        }
        sink->SkipHeader();
        TResultRow row;
        row.values[0] = "t";
        row.values[1] = value;
        sink->AddRow(row, false);
        sink->Flush();
    }
    std::fclose(out);
    std::string written(bytes, size);
    std::free(bytes);
    return written;
}

// The record for a name field as the format writes it.
std::string withName(Format format, const std::string& field) {
    switch (format) {
    case Format::tsv:
        return "t\t" + field + "\t\\N\n";
    case Format::csv:
        return "t," + field + ",\r\n";
    case Format::json:
        return R"({"time":"t","name":)" + field + R"(,"url":null})" + "\n";
    }
    return {};
}

struct EscapeCase {
    Format format;
    std::string byte;
    // What the byte becomes in the field; in csv, a field that holds it is quoted whole.
    std::string written;
};

// value with byte at position at among plain letters, in a value of length bytes (plus
// the byte's own extra bytes).
std::string placed(const std::string& byte, std::size_t at, std::size_t length) {
    return std::string(at, 'a') + byte + std::string(length - at - 1, 'z');
}

TEST(RecordSinks, EscapeTheirBytesAtEveryPositionOfAValue) {
    const EscapeCase cases[] = {
        {Format::tsv, "\t", "\\t"},
        {Format::tsv, "\n", "\\n"},
        {Format::tsv, "\r", "\\r"},
        {Format::tsv, "\\", "\\\\"},
        {Format::tsv, "\0"s, "\\0"},
        // Controls that the word test lets through to the table, and bytes next to the
        // escaped ones: as they are.
        {Format::tsv, "\x01", "\x01"},
        {Format::tsv, "\x0b", "\x0b"},
        {Format::tsv, "\x0e", "\x0e"},
        {Format::tsv, "[", "["},
        {Format::tsv, "]", "]"},
        {Format::tsv, "\xdc", "\xdc"},
        {Format::csv, ",", ","},
        {Format::csv, "\"", "\"\""},
        {Format::csv, "\r", "\r"},
        {Format::csv, "\n", "\n"},
        {Format::json, "\"", "\\\""},
        {Format::json, "\\", "\\\\"},
        {Format::json, "\n", "\\n"},
        {Format::json, "\t", "\\t"},
        {Format::json, "\0"s, "\\u0000"},
        {Format::json, "\x1f", "\\u001F"},
        {Format::json, "\x7f", "\x7f"},
        {Format::json, "\xff", "\uFFFD"},
        {Format::json, "\xe4\xb8", "\uFFFD"},
        {Format::json, "\u00e9", "\u00e9"},
        {Format::json, "财", "财"},
        {Format::json, "\u2028", "\u2028"},
        {Format::json, "\U0001F600", "\U0001F600"},
    };
    for (const auto& c : cases) {
        for (std::size_t length = 1; length <= 24; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                const std::string field = placed(c.written, at, length);
                // csv quotes a field that holds one of its bytes whole, json every string.
                const std::string expected = c.format == Format::tsv ? field : '"' + field + '"';
                ASSERT_EQ(record(c.format, placed(c.byte, at, length)),
                          withName(c.format, expected))
                    << "byte " << testing::PrintToString(c.byte) << " at " << at << " of "
                    << length;
            }
        }
    }
}

TEST(RecordSinks, WritePlainValuesOfEveryLengthAsTheyAre) {
    const std::string plain = "PC-01 http://example.com/a?b=1&c=2 ~";
    for (std::size_t length = 0; length <= plain.size(); ++length) {
        const std::string value = plain.substr(0, length);
        EXPECT_EQ(record(Format::tsv, value), withName(Format::tsv, value)) << length;
        EXPECT_EQ(record(Format::csv, value), withName(Format::csv, value)) << length;
        EXPECT_EQ(record(Format::json, value), withName(Format::json, '"' + value + '"')) << length;
    }
}

TEST(RecordSinks, EscapeEveryByteOfARunOfThem) {
    EXPECT_EQ(record(Format::tsv, "\t\t\\\\\n\r\0\0a\t"s),
              withName(Format::tsv, "\\t\\t\\\\\\\\\\n\\r\\0\\0a\\t"));
    EXPECT_EQ(record(Format::csv, "\"\",,\"abcdefgh\""),
              withName(Format::csv, R"(""""",,""abcdefgh""")"));
    EXPECT_EQ(record(Format::json, "\"\"\\\n财\xff财\x01\""),
              withName(Format::json, R"("\"\"\\\n财)"
                                     "\uFFFD"
                                     R"(财\u0001\"")"));
}

// csv for a spreadsheet, as the sink writes it for names (one row each, time "t" and a
// NULL url), with its header or without, and the count that ends the listing.
std::string spreadsheetCsv(bool spreadsheet, const std::vector<std::string>& names, bool header,
                           std::int32_t count) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (out == nullptr) return "open_memstream failed";
    {
        TCsvRecordSink sink(
            out, false, [](const std::string&) {}, spreadsheet);
        if (!header) sink.SkipHeader();
        for (const std::string& name : names) {
            TResultRow row;
            row.values[0] = "t";
            row.values[1] = name;
            sink.AddRow(row, false);
        }
        sink.AddCount(count);
        sink.Flush();
    }
    std::fclose(out);
    std::string written(bytes, size);
    std::free(bytes);
    return written;
}

// The same for a report of machines, one group a name, a visit each.
std::string spreadsheetReportCsv(bool spreadsheet, const std::vector<std::string>& names) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (out == nullptr) return "open_memstream failed";
    {
        const std::unique_ptr<TRecordReportSink> sink = recordReportSink(
            TOutputFormat::csv, out, [](const std::string&) {}, spreadsheet);
        sink->SkipHeader();
        sink->BeginReport(TReportKind::machines);
        for (const std::string& name : names)
            sink->AddGroup({name, 1});
        sink->EndReport(static_cast<std::int64_t>(names.size()),
                        static_cast<std::int64_t>(names.size()), true);
        sink->Finish();
    }
    std::fclose(out);
    std::string written(bytes, size);
    std::free(bytes);
    return written;
}

const std::string Mark = "\xEF\xBB\xBF";

// Each lead by which a spreadsheet takes a cell for a formula gets a ' before it, quoted
// as any field is when it must be; the byte-order mark comes once, before the first line.
// Plain csv keeps every byte as it was.
TEST(RecordSinks, CsvForASpreadsheetDefusesFormulas) {
    struct Case {
        std::string value, defused, plain;
    };
    const Case cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
        {"+1+1", "'+1+1", "+1+1"},
        {"-2+3", "'-2+3", "-2+3"},
        {"@SUM(1)", "'@SUM(1)", "@SUM(1)"},
        {"\t=1", "'\t=1", "\t=1"},
        {"\r=1", "\"'\r=1\"", "\"\r=1\""},
        {"=a,b", "\"'=a,b\"", "\"=a,b\""},
        // Not at the start, or not a lead: as it is.
        {"a=1", "a=1", "a=1"},
        {"财务-2", "财务-2", "财务-2"},
        {" =1", " =1", " =1"},
        {"'=1", "'=1", "'=1"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spreadsheetCsv(true, {c.value}, false, 1), Mark + "t," + c.defused + ",\r\n")
            << testing::PrintToString(c.value);
        EXPECT_EQ(spreadsheetCsv(false, {c.value}, false, 1), "t," + c.plain + ",\r\n")
            << testing::PrintToString(c.value);
        EXPECT_EQ(spreadsheetReportCsv(true, {c.value}), Mark + "machines," + c.defused + ",1\r\n")
            << testing::PrintToString(c.value);
        EXPECT_EQ(spreadsheetReportCsv(false, {c.value}), "machines," + c.plain + ",1\r\n")
            << testing::PrintToString(c.value);
    }
    EXPECT_EQ(spreadsheetCsv(true, {"=1", "PC"}, true, 2),
              Mark + "time,name,url\r\nt,'=1,\r\nt,PC,\r\n");
    EXPECT_EQ(spreadsheetCsv(false, {"=1", "PC"}, true, 2), "time,name,url\r\nt,=1,\r\nt,PC,\r\n");
    // An empty result has its header and mark; a failed search leaves the output empty.
    EXPECT_EQ(spreadsheetCsv(true, {}, true, 0), Mark + "time,name,url\r\n");
    EXPECT_EQ(spreadsheetCsv(true, {}, true, -1), "");
}

} // namespace
