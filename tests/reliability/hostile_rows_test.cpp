// Rows as a careless logger may write them: every row still makes exactly one line that
// holds its values byte for byte, up to a zero byte.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/recording.h"

using namespace reliability;
using Value = std::optional<std::string>; // nullopt is SQL NULL

namespace {

struct HostileRow {
    Value time, name, url, ip, mac;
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

// What the session gives for a stored value: its bytes up to the first zero byte.
std::string shown(const Value& value) {
    return value ? std::string(value->c_str()) : std::string();
}

std::string advancedLine(const HostileRow& row) {
    return "日期：" + shown(row.time) + " - 机器名：" + shown(row.name) + " - IP地址：" +
           shown(row.ip) + " - MAC地址：" + shown(row.mac) + " - 网址：" + shown(row.url);
}

std::string controlCharacters() {
    std::string text = "PC";
    for (char c = 1; c < 32; ++c) text += c;
    return text + "\x7f" + "end";
}

std::vector<HostileRow> hostileRows() {
    using namespace std::string_literals;
    const Value when = "2007-03-15 23:00:00";
    return {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {when, "", "", "", ""},
        {when, "PC-LONG", "http://long.example.com/" + std::string(64 * 1024, 'a'), "10.0.0.1",
         "00-00-00-00-00-01"},
        {when, controlCharacters(), "http://ctl.example.com/", "\t", "\r\n"},
        // Broken UTF-8, a lone continuation byte, and a valid code-page-936 pair.
        {when, "\xff\xfe\xc3\x28\x80\xe2\x82\xb2\xe2\xca\xd4", "http://bytes.example.com/\xa0",
         "\xc0\xaf", "\xed\xa0\x80"},
        {when, "AB\0CD"s, "\0http://hidden.example.com/"s, "10.0.0.2\0 and more"s, "\0"s},
        {when, "'; drop table ielog; --", "\" or \"\"=\"", "\\", "%_"},
    };
}

TEST(HostileRows, EveryRowMakesOneLineWithItsBytes) {
    PrivateServer server("hostile");
    const std::vector<HostileRow> rows = hostileRows();
    std::string sql =
        "DROP TABLE ie.ielog;"
        "CREATE TABLE ie.ielog (id INT AUTO_INCREMENT PRIMARY KEY, time DATETIME, name VARBINARY(255),"
        " url MEDIUMBLOB, ip VARBINARY(64), mac VARBINARY(64));";
    for (const HostileRow& row : rows)
        sql += "INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES (" + literal(row.time) + "," +
               literal(row.name) + "," + literal(row.url) + "," + literal(row.ip) + "," +
               literal(row.mac) + ");";
    server.sql(sql);
    ASSERT_EQ(server.sql("SELECT LENGTH(url) FROM ie.ielog WHERE name = 'PC-LONG';"), "65560\n");

    pointClientAt(server.socket());
    TSearchRequest request = localRequest();
    request.Advanced = true;
    const std::vector<std::string> lines = searchLines(request);
    mysql::FreeClientLibrary();

    ASSERT_EQ(lines.size(), rows.size() + 2);
    EXPECT_EQ(lines[0], ConnectedLine);
    EXPECT_EQ(lines[1], "查询结果：" + std::to_string(rows.size()) + " 条");
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(lines[i + 2], advancedLine(rows[i])) << "row " << i + 1;
}

} // namespace
