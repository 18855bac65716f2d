// Every character of the Basic Multilingual Plane through each legacy character set that
// the session offers, against the real test server: a character that the session sends
// must be read by the server as that very character. One that the set lacks, or that
// the server would read as another, is refused (the search then counts -1); none may
// arrive as something else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db/connection_charset.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "platform/charset_converter.h"
#include "tests/support/test_server.h"

using testsupport::testServer;

namespace {

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xc0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        s += static_cast<char>(0xe0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    }
    return s;
}

std::string hexOf(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += Digits[c >> 4];
        hex += Digits[c & 15];
    }
    return hex;
}

std::string codePoints(const std::vector<std::string>& characters) {
    std::string text;
    for (const std::string& c : characters)
        text += c + " ";
    return text;
}

class LegacyCharsetScan : public ::testing::TestWithParam<TLegacyCharset> {
  protected:
    static void SetUpTestSuite() { mysql::LoadClientLibrary(testsupport::defaultClientLibrary()); }
    static void TearDownTestSuite() { mysql::FreeClientLibrary(); }

    // Sends characters[begin, end) in one statement that the server echoes in UTF-8;
    // halves a batch that was refused or read otherwise, down to the one character.
    void scan(TMySQLClass& session, const std::vector<std::string>& characters, std::size_t begin,
              std::size_t end) {
        std::string text;
        for (std::size_t i = begin; i < end; ++i)
            text += characters[i];
        const std::string escaped = session.EscapeString(text);
        const int count = session.Query("select hex(convert('" + escaped + "' using utf8mb4))");
        bool asSent = false;
        if (count != -1) {
            ASSERT_EQ(count, 1);
            asSent = session.FieldByIndex(0) == hexOf(text);
            if (asSent) return;
        }
        if (end - begin > 1) {
            const std::size_t middle = begin + (end - begin) / 2;
            scan(session, characters, begin, middle);
            scan(session, characters, middle, end);
        } else if (count == -1) {
            FRefused.push_back(text);
        } else {
            FMisread.push_back(text + "→" + session.FieldByIndex(0));
        }
    }

    std::vector<std::string> FRefused, FMisread;
};

TEST_P(LegacyCharsetScan, NoCharacterArrivesAsAnother) {
    const TLegacyCharset set = GetParam();
    std::optional<platform::CharsetConverter> converter =
        platform::CharsetConverter::open(std::string(set.encoding));
    ASSERT_TRUE(converter.has_value()) << set.encoding;
    // What the set can carry at all; the rest the session refuses before any server.
    std::vector<std::string> characters;
    for (char32_t c = 1; c <= 0xffff; ++c) {
        if (c >= 0xd800 && c <= 0xdfff) continue;
        const std::string utf8 = utf8Of(c);
        if (converter->fromUtf8(utf8)) characters.push_back(utf8);
    }

    TConnectionOptions options;
    options.port = testServer().port;
    options.charset = std::string(set.name);
    TMySQLClass session(testServer().host, testServer().user, testServer().password, "ie", options);
    ASSERT_TRUE(session.Connected());
    constexpr std::size_t Batch = 1024;
    for (std::size_t begin = 0; begin < characters.size(); begin += Batch)
        scan(session, characters, begin, std::min(characters.size(), begin + Batch));

    std::printf("[ measured ] %s: %zu characters encodable, %zu of them refused\n",
                std::string(set.name).c_str(), characters.size(), FRefused.size());
    EXPECT_TRUE(FMisread.empty()) << FMisread.size()
                                  << " read as other characters: " << codePoints(FMisread);
}

INSTANTIATE_TEST_SUITE_P(Offered, LegacyCharsetScan,
                         ::testing::ValuesIn(legacyCharsets().begin(), legacyCharsets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
