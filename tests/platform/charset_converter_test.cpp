// The converter between UTF-8 and a legacy encoding, on the C library's iconv.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/charset_converter.h"

using platform::CharsetConverter;

namespace {

struct ConversionCase {
    const char* label;
    const char* encoding;
    std::string utf8;
    std::optional<std::string> encoded; // nothing: the encoding lacks a character
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GoesBothWaysOrSaysItCannot) {
    const ConversionCase& c = GetParam();
    std::optional<CharsetConverter> converter = CharsetConverter::open(c.encoding);
    ASSERT_TRUE(converter.has_value());
    EXPECT_EQ(converter->fromUtf8(c.utf8), c.encoded);
    if (c.encoded) {
        EXPECT_EQ(converter->toUtf8(*c.encoded), c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Conversion,
    ::testing::Values(ConversionCase{"Gbk", "GBK", "财务-01", std::string("\xB2\xC6\xCE\xF1-01")},
                      // The trail byte 0x5C is part of the character, not a backslash.
                      ConversionCase{"GbkTrailBackslash", "GBK", "昞'", std::string("\x95\x5C'")},
                      ConversionCase{"Big5", "BIG5", "功", std::string("\xA5\x5C")},
                      ConversionCase{"Cp932", "CP932", "表\\", std::string("\x95\x5C\x5C")},
                      ConversionCase{"Empty", "GBK", "", std::string()},
                      ConversionCase{"CharacterGbkLacks", "GBK", "a\xF0\x9F\x98\x80", std::nullopt},
                      ConversionCase{"InvalidUtf8", "GBK", "\xBF'", std::nullopt}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.label; });

TEST(CharsetConverter, RefusesEncodingsThatChangeAscii) {
    // The C library's Shift_JIS reads 0x5C as a yen sign; UCS-2 has no single ASCII byte.
    for (const char* encoding : {"SJIS", "UCS-2", "NO-SUCH-ENCODING"})
        EXPECT_FALSE(CharsetConverter::open(encoding).has_value()) << encoding;
    EXPECT_TRUE(CharsetConverter::open("GBK").has_value());
}

TEST(CharsetConverter, ShowsBytesThatDoNotDecodeAsReplacementCharacters) {
    std::optional<CharsetConverter> gbk = CharsetConverter::open("GBK");
    ASSERT_TRUE(gbk.has_value());
    const std::string cut("\xB2\xC6\xCE", 3); // the second character lacks its trail byte
    EXPECT_EQ(gbk->toUtf8(cut), std::nullopt);
    EXPECT_EQ(gbk->toUtf8Shown(cut), "财\xEF\xBF\xBD");
    EXPECT_EQ(gbk->toUtf8Shown(std::string("a\xFF"
                                           "b",
                                           3)),
              "a\xEF\xBF\xBD"
              "b");
}

} // namespace
