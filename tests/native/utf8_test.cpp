/*
 * Checks that DecodeUtf8 and EncodeUtf8 round-trip valid text, including a character beyond 16
 * bits, and that decoding refuses malformed sequences.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, RoundTrips) {
    for (const char* text : {"", "plain", "安装 遊戲", "\xF0\x9F\x98\x80 beyond 16 bits", "\x7F\xC2\x80\xEF\xBF\xBF"}) {
        std::wstring wide;
        ASSERT_TRUE(zephra::DecodeUtf8(text, &wide)) << text;
        EXPECT_EQ(text, zephra::EncodeUtf8(wide));
    }
}

TEST(Utf8, RejectsMalformedSequences) {
    const char* cases[] = {
        "\x80",              // continuation without a lead
        "\xC3",              // cut
        "a\xE4\xB8",         // cut
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\xE4\x41\xAD",  // lead followed by ASCII
    };
    for (const char* bytes : cases) {
        std::wstring wide;
        // PrintToString shows the raw bytes in escaped form when a case fails.
        EXPECT_FALSE(zephra::DecodeUtf8(bytes, &wide)) << testing::PrintToString(std::string(bytes));
    }
}

// Encoding does not fail on a lone low surrogate; it writes the replacement character instead.
TEST(Utf8, AnUnpairedSurrogateIsEncodedAsReplacement) {
    std::wstring wide = L"a";
    wide += static_cast<wchar_t>(0xDC00);
    EXPECT_EQ("a\xEF\xBF\xBD", zephra::EncodeUtf8(wide));
}

}  // namespace
