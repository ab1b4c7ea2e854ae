// Stepping through ANSI text by characters: the second byte of a double-byte character is never a separator.
#include <gtest/gtest.h>

#include <string>

#include "base/ansi_chars.h"

namespace {

using namespace zephra;

const std::string kGong950 = "\xA5\x5C";   // 功
const std::string kHui950 = "\xB7\x7C";    // 會
const std::string kCheng936 = "\x81\x5C";  // 乗

// 0x5C never leads in 950, while 1252 and kBytesCodePage take no byte as a lead, so 0xB7 stands
// alone there.
TEST(AnsiChars, LeadBytesOfTheDoubleByteCodePages) {
    struct Case {
        unsigned codepage;
        unsigned char byte;
        bool lead;
    };
    const Case cases[] = {
        {950, 0x81, true}, {950, 0xFE, true},  {950, 0x80, false}, {950, 0xFF, false},  {950, 0x5C, false},
        {936, 0x81, true}, {936, 0xFE, true},  {936, 0x7F, false}, {932, 0x9F, true},   {932, 0xA0, false},
        {932, 0xE0, true}, {932, 0xFD, false}, {949, 0x81, true},  {1252, 0xB7, false}, {kBytesCodePage, 0xB7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lead, IsLeadByte(c.codepage, c.byte)) << c.codepage << " " << int(c.byte);
}

TEST(AnsiChars, NextCharNeverStepsOverTheTerminator) {
    const std::string text = "a" + kGong950 + "\xB7";
    const char* p = text.c_str();
    EXPECT_EQ(p + 1, NextChar(950, p));
    // From the lead byte 0xA5 at p+1 the step takes both bytes of the character and lands on p+3.
    EXPECT_EQ(p + 3, NextChar(950, p + 1));
    EXPECT_EQ(p + 4, NextChar(950, p + 3));  // a lead byte before the terminator stands alone
    // At the terminator the pointer stays where it is.
    EXPECT_EQ(p + 4, NextChar(950, p + 4));
    // kBytesCodePage takes every byte as a character, so the same lead byte steps one byte only.
    EXPECT_EQ(p + 2, NextChar(kBytesCodePage, p + 1));
}

TEST(AnsiChars, SearchesFindOnlyWholeCharacters) {
    struct Case {
        unsigned codepage;
        std::string text;
        size_t first_separator, last_separator;
        bool ends_with_separator;
    };
    const size_t none = std::string::npos;
    // Under kBytesCodePage the second byte 0x5C of kGong950 counts as a separator at index 1 and
    // ends the text; under 950 it is part of the character, and an empty text finds nothing.
    const Case cases[] = {
        {950, kGong950, none, none, false},
        {950, "a\\" + kGong950, 1, 1, false},
        {950, kGong950 + "\\" + kGong950 + "\\", 2, 5, true},
        {950, kHui950 + "/x", 2, 2, false},
        {936, kCheng936 + "x", none, none, false},
        {kBytesCodePage, kGong950, 1, 1, true},
        {950, "", none, none, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.first_separator, FindCharOf(c.codepage, c.text, "\\/")) << c.text;
        EXPECT_EQ(c.last_separator, FindLastCharOf(c.codepage, c.text, "\\/")) << c.text;
        EXPECT_EQ(c.ends_with_separator, EndsWithCharOf(c.codepage, c.text, "\\/")) << c.text;
    }
    EXPECT_EQ(none, FindCharOf(950, "x" + kHui950, "|"));
    // The second byte 0x7C of kHui950 is no '|'; only the real bar at index 3 is found.
    EXPECT_EQ(3u, FindCharOf(950, "x" + kHui950 + "|", "|"));
    // Two separators in a row leave an empty part between them, which SplitAtChars keeps.
    EXPECT_EQ((std::vector<std::string>{kGong950, "", "b"}), SplitAtChars(950, kGong950 + "\\\\b", "\\"));
}

TEST(AnsiChars, PathsSplitAtTheirLastSeparatorCharacter) {
    struct Case {
        unsigned codepage;
        std::string path, folder, last;
    };
    // A path with no separator has an empty folder; under kBytesCodePage the 0x5C ending kGong950
    // is the last separator, so the folder keeps its lead byte and the last component is empty.
    const Case cases[] = {
        {950, "C:\\" + kGong950 + "\\game.exe", "C:\\" + kGong950, "game.exe"},
        {950, "C:\\games\\" + kGong950, "C:\\games", kGong950},  // ends in the byte 0x5C, not a separator
        {936, "D:/" + kCheng936 + "/a", "D:/" + kCheng936, "a"},
        {950, kGong950, "", kGong950},
        {kBytesCodePage, "x" + kGong950, "x\xA5", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.folder, ParentFolder(c.codepage, c.path)) << c.path;
        EXPECT_EQ(c.last, LastComponent(c.codepage, c.path)) << c.path;
    }
}

}  // namespace
