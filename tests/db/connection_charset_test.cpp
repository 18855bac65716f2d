// Which encoding a connection character set travels in.
#include <gtest/gtest.h>

#include <optional>

#include "db/connection_charset.h"

namespace {

TEST(ClientEncoding, FollowsTheServersCharsetNames) {
    EXPECT_EQ(clientEncodingForCharset("utf8mb4"), "");
    EXPECT_EQ(clientEncodingForCharset("UTF8"), "");
    EXPECT_EQ(clientEncodingForCharset("utf8mb3"), "");
    EXPECT_EQ(clientEncodingForCharset("latin1"), "CP1252");
    EXPECT_EQ(clientEncodingForCharset("gbk"), "GBK");
    EXPECT_EQ(clientEncodingForCharset("sjis"), "CP932");
    EXPECT_EQ(clientEncodingForCharset("big5"), "BIG5");
    // No text, or ASCII taking more than a byte: never offered.
    EXPECT_EQ(clientEncodingForCharset("binary"), std::nullopt);
    EXPECT_EQ(clientEncodingForCharset("utf16"), std::nullopt);
}

} // namespace
