#include "app/command_line.h"

#include <gtest/gtest.h>

#include "base/ansi_chars.h"

#include <string>
#include <vector>

using zephra::CommandLineFields;
using zephra::SplitCommandLine;

namespace {

struct SplitCase {
    const char* line;
    const char* package;
    const char* movie;
    const char* rest;
    int number;
};

TEST(SplitCommandLine, SplitsAtTheFirstTwoBars) {
    const SplitCase cases[] = {
        {"C:\\pkg\\setup.exe|C:\\pkg\\ui.swf|3", "C:\\pkg\\setup.exe", "C:\\pkg\\ui.swf", "3", 3},
        {"a|b|", "a", "b", "", 0},
        {"a|b|7|x", "a", "b", "7|x", 7},
        {"|| 42", "", "", " 42", 42},
        {"\"a b\" | c |-12abc", "\"a b\" ", " c ", "-12abc", -12},
        {"zephra.exe C:\\p.pkg|m|1", "zephra.exe C:\\p.pkg", "m", "1", 1},
        {"a|b|99999999999", "a", "b", "99999999999", 2147483647},
        {"a|b|+5", "a", "b", "+5", 5},
        {"a|b|x5", "a", "b", "x5", 0},
    };
    for (const SplitCase& c : cases) {
        std::vector<char> buffer(c.line, c.line + std::string(c.line).size() + 1);
        CommandLineFields f;
        ASSERT_TRUE(SplitCommandLine(buffer.data(), zephra::kBytesCodePage, &f)) << c.line;
        EXPECT_STREQ(c.package, f.package) << c.line;
        EXPECT_STREQ(c.movie, f.movie) << c.line;
        EXPECT_STREQ(c.rest, f.rest) << c.line;
        EXPECT_EQ(c.number, f.number) << c.line;
        // The fields live inside the caller's buffer: the split is in place.
        EXPECT_EQ(buffer.data(), f.package);
    }
}

TEST(SplitCommandLine, RefusesFewerThanTwoBarsAndLeavesTheLineAlone) {
    for (const char* line : {"", "setup.exe", "a|b", "|"}) {
        std::string buffer = line;
        CommandLineFields f;
        EXPECT_FALSE(SplitCommandLine(&buffer[0], zephra::kBytesCodePage, &f)) << line;
        EXPECT_EQ(line, buffer);
    }
}

// Media folders of Chinese players: 會 and 四 end in 0x7C under Big5, and the split must not fall inside them.
TEST(SplitCommandLine, SplitsAtCharactersNotAtSecondBytes) {
    const std::string hui = "\xB7\x7C", si = "\xA5\x7C", gong = "\xA5\x5C";  // 會 四 功 in Big5
    struct Case {
        unsigned codepage;
        std::string line, package, movie, rest;
    };
    const Case cases[] = {
        {950, "D:\\" + hui + "\\game.pkg|D:\\" + hui + "\\m.movie|0", "D:\\" + hui + "\\game.pkg",
         "D:\\" + hui + "\\m.movie", "0"},
        {950, si + "|" + gong + si + "|7|" + si, si, gong + si, "7|" + si},
        {950, "a" + hui + "|b|1", "a" + hui, "b", "1"},
        // A lead byte right before a real bar takes it as its second byte, as the system's own stepping does.
        {950, "a\xB7||b|1", "a\xB7|", "b", "1"},
        // In GBK the same bytes are a character too; in a single-byte code page they are two.
        {936, "x" + hui + "|y|2", "x" + hui, "y", "2"},
        {zephra::kBytesCodePage, "x" + hui + "|y|2", "x\xB7", "", "y|2"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.line;
        CommandLineFields f;
        ASSERT_TRUE(SplitCommandLine(&buffer[0], c.codepage, &f)) << c.line;
        EXPECT_EQ(c.package, f.package) << c.line;
        EXPECT_EQ(c.movie, f.movie) << c.line;
        EXPECT_EQ(c.rest, f.rest) << c.line;
    }
}

}  // namespace
