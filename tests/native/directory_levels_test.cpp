// The levels that MakeDirectoryPath walks, split by characters of the code page: Chinese folder names whose
// second byte is 0x5C stay whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "install/directory_tree.h"

namespace {

using zephra::DirectoryLevels;
using Levels = std::vector<std::string>;

const std::string kGames950 = "\xB9\x43\xC0\xB8";   // 遊戲
const std::string kWuGong950 = "\xAA\x5A\xA5\x5C";  // 武功: ends in 0x5C
const std::string kXu950 = "\xB3\x5C";              // 許
const std::string kCheng936 = "\x81\x5C";           // 乗

TEST(DirectoryLevels, WalksComponentByComponent) {
    struct Case {
        std::string path;
        Levels levels;
    };
    const Case cases[] = {
        {"C:\\Games\\Demo\\Data", {"C:\\Games", "C:\\Games\\Demo", "C:\\Games\\Demo\\Data"}},
        {"C:\\A\\B\\", {"C:\\A", "C:\\A\\B"}},
        {"C:\\", {"C:\\"}},
        {"Games", {"Games\\"}},
        {"Games\\X", {"Games\\X"}},
        {"C:\\A\\\\B", {"C:\\A"}},
        {"C:\\\\A", {"C:\\", "C:\\\\A"}},
        {"\\\\server\\share\\dir", {"\\", "\\\\server", "\\\\server\\share", "\\\\server\\share\\dir"}},
        // '/' separates as '\\' does, and the levels are joined with '\\'.
        {"C:/Games/X", {"C:\\Games", "C:\\Games\\X"}},
        {"C:/Games\\X/", {"C:\\Games", "C:\\Games\\X"}},
        {"C:/", {"C:\\"}},
        {"C:\\A//B", {"C:\\A"}},
        {"//server/share/dir", {"\\", "\\\\server", "\\\\server\\share", "\\\\server\\share\\dir"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.levels, DirectoryLevels(c.path, zephra::kBytesCodePage)) << c.path;
}

TEST(DirectoryLevels, SecondBytesOfDoubleByteCharactersSplitNothing) {
    struct Case {
        unsigned codepage;
        std::string path;
        Levels levels;
    };
    const std::string wugong = "C:\\" + kGames950 + "\\" + kWuGong950;
    const Case cases[] = {
        {950, wugong, {"C:\\" + kGames950, wugong}},
        {950, wugong + "\\", {"C:\\" + kGames950, wugong}},
        {950,
         "C:\\" + kXu950 + "\\" + kGames950 + "\\Varsel",
         {"C:\\" + kXu950, "C:\\" + kXu950 + "\\" + kGames950, "C:\\" + kXu950 + "\\" + kGames950 + "\\Varsel"}},
        {950, "C:\\" + kXu950 + kXu950, {"C:\\" + kXu950 + kXu950}},
        {936, "D:\\" + kCheng936 + "\\a", {"D:\\" + kCheng936, "D:\\" + kCheng936 + "\\a"}},
        {950, "C:/" + kXu950 + "/" + kWuGong950, {"C:\\" + kXu950, "C:\\" + kXu950 + "\\" + kWuGong950}},
        // Read byte by byte the same text falls apart: the fault that left a stray C:\遊戲\武 behind.
        {zephra::kBytesCodePage, wugong, {"C:\\" + kGames950, "C:\\" + kGames950 + "\\\xAA\x5A\xA5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.levels, DirectoryLevels(c.path, c.codepage)) << c.path;
}

}  // namespace
