// Terminal columns of UTF-8 texts, whatever the program's locale: double-width Chinese,
// zero-width marks, bytes that are no UTF-8, and a cut that never splits a character.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/display_width.h"

namespace {

struct WidthCase {
    std::string text;
    std::size_t columns;
};

TEST(DisplayWidth, CountsEachCharactersColumnsInTheCLocaleToo) {
    const WidthCase cases[] = {
        {"", 0},
        {"PC-A01", 6},
        {"财务-电脑", 9},
        {"ｆｕｌｌ", 8},     // full-width forms
        {"e\u0301", 1},      // a combining accent takes none
        {"\u200b", 0},       // zero width space
        {"\u2400\u241b", 2}, // the lines format's control pictures
        {"\xff\xfe", 2},     // no UTF-8: a sign each
        {"\xe8\xb4", 2},     // a character cut short
        {"😀", 2},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        for (const WidthCase& c : cases)
            EXPECT_EQ(platform::displayWidth(c.text), c.columns) << c.text << " in " << locale;
    }
    std::setlocale(LC_ALL, "C");
}

TEST(DisplayWidth, CutsBeforeACharacterThatWouldPassTheColumns) {
    EXPECT_EQ(platform::prefixOfWidth("财务-电脑", 3), 3u); // 财 alone, 务 would take 4
    EXPECT_EQ(platform::prefixOfWidth("财务-电脑", 4), 6u);
    EXPECT_EQ(platform::prefixOfWidth("财务-电脑", 5), 7u);
    EXPECT_EQ(platform::prefixOfWidth("abc", 10), 3u);
    EXPECT_EQ(platform::prefixOfWidth("财", 1), 0u);
}

} // namespace
