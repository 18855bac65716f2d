// The row-limit text's conversion to a 32-bit integer, and its error.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/integer_conversion.h"

namespace {

// Checks strToInt against a fixed table and checks the text of its error. A row holds a text and
// either the number it must give or nothing, in which case the conversion must throw
// EConvertError. One test walks the table and picks its check from that. The other takes only
// failing texts and compares the whole message.
struct ConversionCase {
    std::string text;
    std::optional<std::int32_t> value; // nothing: the text does not convert
};

const std::vector<ConversionCase>& conversionCases() {
    // Hexadecimal rows are bit patterns, so "$FFFFFFFF" gives -1, while decimal rows must lie in
    // the signed range: "2147483648" fails and "-2147483648" converts.
    static const std::vector<ConversionCase> cases = {
        {"0", 0},
        {"1000", 1000},
        {"007", 7},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"  -7", -7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"00000000002147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$FF", 255},
        {"$ff", 255},
        {"xA", 10},
        {"Xa", 10},
        {"0x1F", 31},
        {"0X1f", 31},
        {"  $10", 16},
        {"+$10", 16},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"0xFFFFFFFE", -2},
        {"$100000000", std::nullopt},
        {"-$1", -1},
        {"-0x10", -16},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"$G", std::nullopt},
        {"0x-1", std::nullopt},
        {"$-1", std::nullopt},
        {"12 ", std::nullopt},
        {"$FF ", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"\t1", std::nullopt},
        {"abc", std::nullopt},
        {"1a", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"1,000", std::nullopt},
        {"１０", std::nullopt},
    };
    return cases;
}

} // namespace

TEST(strToInt, ConvertsExactlyTheTextsOfTheRule) {
    for (const ConversionCase& c : conversionCases()) {
        if (c.value) {
            EXPECT_EQ(platform::strToInt(c.text), *c.value) << "'" << c.text << "'";
        } else {
            EXPECT_THROW(platform::strToInt(c.text), platform::EConvertError)
                << "'" << c.text << "'";
        }
    }
}

TEST(strToInt, ErrorMessageQuotesTheTextAsTyped) {
    for (const std::string text : {"abc", "12 ", "", "  ", "一千", "'"}) {
        try {
            platform::strToInt(text);
            ADD_FAILURE() << "'" << text << "' converted";
        } catch (const platform::EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
        }
    }
}
