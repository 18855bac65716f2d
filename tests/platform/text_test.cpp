// Comparing texts while ignoring letter case, in the locale the test runs under (the
// suite runs it under C.UTF-8 and under a Turkish locale, whose 'I' folds to a dotless i).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

struct CaseCase {
    const char* a;
    const char* b;
    bool same;
};

TEST(SameTextIgnoringCase, AsciiPlainlyAndBeyondAsciiByTheLocale) {
    const std::vector<CaseCase> cases = {
        {"TIME", "time", true}, // the Turkish locale's I is not ASCII's
        {"Ip", "ip", true},
        {"url", "URL", true},
        {"time", "times", false},
        {"I", "ı", false},        // dotless i: the plain fold of I is i, nothing else
        {"i", "İ", true},         // the locale folds İ, onto an ASCII letter here
        {"ÄRGER", "ärger", true}, // beyond ASCII the locale folds
        {"ÉCOLE", "école", true},
        {"Ä", "a", false},
        {"时间", "时间", true},
        {"时间", "時間", false},
        {"T\xff", "t\xff", true}, // bytes the locale cannot read: as
                                  // they are, ASCII folded
        {"T\xff", "t\xfe", false},
        {"", "", true},
    };
    for (const CaseCase& c : cases)
        EXPECT_EQ(platform::sameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(TrimText, RemovesControlsAndBlanksAtBothEndsOnly) {
    EXPECT_EQ(platform::trimText("\t url \r\n"), "url");
    EXPECT_EQ(platform::trimText(" u rl "), "u rl");
    EXPECT_EQ(platform::trimText(" \x01 "), "");
}

} // namespace
