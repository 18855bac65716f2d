// The signs that a result line or a diagnostic shows in place of a text's controls, and
// the bytes that pass as they are.
#include <gtest/gtest.h>

#include <string>

#include "platform/visible_text.h"

namespace {

// One row of the table: `value` goes through `appendVisibleValue` and `shown` is what must come
// out, without the prefix that the test puts before both.
struct VisibleCase {
    const char* label;
    // A `std::string` rather than a C string, so that a NUL inside survives: `"a\0b"s` keeps three
    // bytes, where a plain literal would end after the `a`.
    std::string value;
    std::string shown;
};

class VisibleText : public ::testing::TestWithParam<VisibleCase> {};

// The line already holds text when the value is added, so this also checks that the call appends
// and leaves the earlier bytes, themselves beyond ASCII, as they were.
TEST_P(VisibleText, ShowsControlsAsSigns) {
    std::string line = "网址：";
    platform::appendVisibleValue(line, GetParam().value);
    EXPECT_EQ(line, "网址：" + GetParam().shown);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Values, VisibleText,
    ::testing::Values(
        VisibleCase{"plain text and Chinese", "http://例子.example.com/页面?q=1%25",
                    "http://例子.example.com/页面?q=1%25"},
        VisibleCase{"LF", "a\nb", "a␊b"},
        VisibleCase{"controls after long plain runs",
                    "0123456789abcdef\nghijklmnopq\x7frstuvwxyz01234\x1f",
                    "0123456789abcdef␊ghijklmnopq␡rstuvwxyz01234␟"},
        VisibleCase{"the edges of plain ASCII in a long run",
                    " ~ ~ ~ ~ ~ ~ ~ ~\x7f ~ ~ ~ ~ ~ ~ ~ \x1f", " ~ ~ ~ ~ ~ ~ ~ ~␡ ~ ~ ~ ~ ~ ~ ~ ␟"},
        VisibleCase{"CR hides a line's start", "fake\rreal", "fake␍real"},
        VisibleCase{"CRLF", "a\r\n日期：", "a␍␊日期："},
        VisibleCase{"every C0 control, DEL", "\x01\x07\x08\t\x0b\x0c\x1f\x7f", "␁␇␈␉␋␌␟␡"},
        VisibleCase{"NUL", "a\0b"s, "a␀b"},
        VisibleCase{"OSC title and CSI clear screen", "\x1b]0;owned\x07\x1b[2J", "␛]0;owned␇␛[2J"},
        VisibleCase{"C1 controls as UTF-8: NEL, CSI, APC", "a\u0085b\u009b2J\u009f", "a␦b␦2J␦"},
        VisibleCase{"line and paragraph separators", "a\u2028b\u2029c", "a␤b¶c"},
        VisibleCase{"U+00A0, U+2027 and U+2065 are no controls", "\u00a0\u2027\u2065",
                    "\u00a0\u2027\u2065"},
        // A format character shows nothing, yet changes what the line shows.
        VisibleCase{"a right-to-left override turns the name round", "PC\u202eexe.txt",
                    "PC<U+202E>exe.txt"},
        VisibleCase{"every bidi embedding, override and isolate",
                    "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069",
                    "<U+202A><U+202B><U+202C><U+202D><U+202E><U+2066><U+2067><U+2068><U+2069>"},
        VisibleCase{"zero widths, marks, joiners and the byte order mark",
                    "pay\u200bpal\u200c\u200d\u200e\u200f\u2060\ufeff",
                    "pay<U+200B>pal<U+200C><U+200D><U+200E><U+200F><U+2060><U+FEFF>"},
        VisibleCase{"the other invisible format characters",
                    "\u00ad\u061c\u180e\u2064\u206a\u206f\ufff9\ufffb",
                    "<U+00AD><U+061C><U+180E><U+2064><U+206A><U+206F><U+FFF9><U+FFFB>"},
        VisibleCase{"tag characters hide an ASCII text", "\U000E0001\U000E0068\U000E0069\U000E007F",
                    "<U+E0001><U+E0068><U+E0069><U+E007F>"},
        VisibleCase{"format characters beyond the basic plane",
                    "\U00013430\U0001343F\U0001BCA0\U0001D173\U0001D17A",
                    "<U+13430><U+1343F><U+1BCA0><U+1D173><U+1D17A>"},
        VisibleCase{"the neighbours of the ranges pass",
                    "\u00ac\u00ae\u200a\u2010\u2029x\u202f\u2070\ufefe\ufff8\ufffc"
                    "\U0001D172\U0001D17B\U000E0002\U000E0080",
                    "\u00ac\u00ae\u200a\u2010¶x\u202f\u2070\ufefe\ufff8\ufffc"
                    "\U0001D172\U0001D17B\U000E0002\U000E0080"},
        VisibleCase{"format characters with a glyph of their own pass",
                    "\u0600\u0605\u06dd\u070f\U000110BD", "\u0600\u0605\u06dd\u070f\U000110BD"},
        VisibleCase{"lone bytes 0x80-0x9F are C1 to a terminal not in UTF-8",
                    "\x9b"
                    "2J\x85\x80",
                    "␦2J␦␦"},
        VisibleCase{"other bytes that are not UTF-8 pass", "\xff\xfe\xa0\xc3(",
                    "\xff\xfe\xa0\xc3("},
        VisibleCase{"an overlong form is no character", "\xc0\x8a\xc1\x9b", "\xc0␦\xc1␦"},
        VisibleCase{"a surrogate is no character", "\xed\xa0\x80", "\xed\xa0␦"},
        VisibleCase{"a character cut at the end", "a\xe2\x80", "a\xe2␦"},
        VisibleCase{"four bytes, the last code point", "\U0001F600\U0010FFFF",
                    "\U0001F600\U0010FFFF"},
        VisibleCase{"beyond U+10FFFF", "\xf4\x90\x80\x80", "\xf4␦␦␦"}),
    [](const auto& info) { return std::to_string(info.index); });

// Values are judged sixteen or eight bytes at a time: a character is shown the same at
// every position around the edges of those blocks, in values of every length up to 24 bytes.
TEST(VisibleText, ShowsACharacterAlikeAtEveryPositionOfAValue) {
    const struct {
        std::string character;
        std::string shown;
    } cases[] = {
        {"\n", "␊"},
        {"\x1f", "␟"},
        {"\x7f", "␡"},
        {"~", "~"},
        {" ", " "},
        {"\u0085", "␦"},
        {"\x85", "␦"},
        {"\xff", "\xff"},
        {"\u00a0", "\u00a0"},
        {"\u2028", "␤"},
        {"\u2029", "¶"},
        {"\u3000", "\u3000"},
        {"财", "财"},
        {"\uffff", "\uffff"},
        {"\xed\xa0\x80", "\xed\xa0␦"},
        {"\xe2\x80", "\xe2␦"},
        {"\U0001F600", "\U0001F600"},
    };
    for (const auto& c : cases) {
        for (std::size_t length = 1; length <= 24; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                const std::string before(at, 'a'), after(length - at - 1, 'z');
                std::string line;
                platform::appendVisibleValue(line, before + c.character + after);
                ASSERT_EQ(line, before + c.shown + after)
                    << testing::PrintToString(c.character) << " at " << at << " of " << length;
            }
        }
    }
}

// A diagnostic shows the bytes that are not UTF-8 as \xNN; the rest as a result line does.
TEST(VisibleDiagnostic, ShowsControlsAsSignsAndBytesThatAreNotUtf8AsHex) {
    const struct {
        const char* label;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text and Chinese", "Access denied 拒绝", "Access denied 拒绝"},
        {"a forged second line and a CR", "denied\nnavlook-search: connect: ok\r",
         "denied␊navlook-search: connect: ok␍"},
        {"ESC sequences", "\x1b[2J\x1b]0;owned\x07", "␛[2J␛]0;owned␇"},
        {"lone bytes, C1 among them",
         "\x9b"
         "2J\xff\xc3(",
         "\\x9b2J\\xff\\xc3("},
        {"C1 as UTF-8", "a\u0085b", "a␦b"},
        {"a bidi override and a zero width space", "denied\u202e\u200b", "denied<U+202E><U+200B>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::visibleDiagnostic(c.text), c.shown) << c.label;
}

} // namespace
