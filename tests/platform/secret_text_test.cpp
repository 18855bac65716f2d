// A password's bytes in memory: what a copy holds, and what a wipe leaves.
#include <gtest/gtest.h>

#include <string>

#include "platform/secret_text.h"

namespace {

using platform::SecretText;

TEST(SecretText, CopyHoldsBytesOfItsOwnUnlessShared) {
    SecretText own("first-secret");
    SecretText copy = own;
    own.wipe();
    EXPECT_EQ(copy, "first-secret");
    EXPECT_TRUE(own.empty());
    EXPECT_STREQ(own.c_str(), "");

    // A password for one login: the session's copy is the caller's, and its wipe is the
    // caller's too.
    SecretText once("for-one-login");
    once.shareCopies();
    SecretText session = once;
    SecretText again;
    again = session;
    session.wipe();
    EXPECT_TRUE(once.empty());
    EXPECT_TRUE(again.empty());
}

TEST(SecretText, GrowsByteByByteAndKeepsEveryByte) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        SecretText typed;
        if (shared) typed.shareCopies();
        const SecretText sharer = typed;
        std::string expected;
        // Past a page: the bytes move to larger pages on the way.
        for (int i = 0; i < 10000; ++i) {
            const char c = static_cast<char>('a' + i % 26);
            typed.push_back(c);
            expected.push_back(c);
        }
        typed.push_back('\r');
        typed.pop_back();
        EXPECT_EQ(typed, expected);
        EXPECT_EQ(std::string(typed.c_str()), expected);
        EXPECT_EQ(sharer.size(), shared ? expected.size() : 0u);
    }
}

TEST(SecretText, TextIsWipedWhereItStands) {
    std::string text = "a password read elsewhere";
    const char* where = text.data();
    const std::size_t length = text.size();
    platform::wipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string(where, length), std::string(length, '\0'));
}

} // namespace
