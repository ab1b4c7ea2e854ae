#include "app/command_line.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(SplitCommandLine(buffer.data(), &f)) << c.line;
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
        EXPECT_FALSE(SplitCommandLine(&buffer[0], &f)) << line;
        EXPECT_EQ(line, buffer);
    }
}

}  // namespace
