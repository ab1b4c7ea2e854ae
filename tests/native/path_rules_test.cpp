// The install directory's text rules: the folder that the folder dialog preselects, the directory sent for a
// chosen folder, and the directories that removegame may remove as a tree. Double-byte texts step like
// CharNextA in code pages 936 and 950, where the second byte of a character may be 0x5C, the backslash.
#include <gtest/gtest.h>

#include <string>

#include "base/ansi_chars.h"
#include "game/path_rules.h"

namespace {

using namespace zephra;

// Characters whose second byte is 0x5C.
const std::string kBig5Xu = "\xB3\x5C";             // 許
const std::string kBig5Gong = "\xA5\x5C";           // 功
const std::string kGbkCheng = "\x81\x5C";           // 乗
const std::string kBig5Games = "\xB9\x43\xC0\xB8";  // 遊戲

struct TextCase {
    const char* what;
    std::string text;
    unsigned codepage;
    std::string expected;
};

// The sample's default folder, which gives the stored pair as well.
const GameFolder kVarsel = GameFolderOf("", kBytesCodePage);

TEST(PathRules, TheGameFolderComesFromThePackagesDefaultFolder) {
    struct Case {
        std::string default_folder;
        unsigned codepage;
        std::string suffix, mark;
    };
    const Case cases[] = {
        {"", kBytesCodePage, "\\Ondrel\\Varsel_DVD", "\\Varsel_DVD"},
        {"\\", kBytesCodePage, "\\Ondrel\\Varsel_DVD", "\\Varsel_DVD"},  // names no folder
        {"\\Ondrel\\Varsel_DVD", kBytesCodePage, "\\Ondrel\\Varsel_DVD", "\\Varsel_DVD"},
        {"\\Ondrel\\Varsel", kBytesCodePage, "\\Ondrel\\Varsel", "\\Varsel"},
        {"\\Varsel", kBytesCodePage, "\\Varsel", "\\Varsel"},
        {"\\Ondrel\\Varsel\\", kBytesCodePage, "\\Ondrel\\Varsel\\", "\\Varsel"},
        // 遊戲\功許: the last name ends in the byte 0x5C, which is no separator under 950.
        {"\\" + kBig5Games + "\\" + kBig5Gong + kBig5Xu, 950, "\\" + kBig5Games + "\\" + kBig5Gong + kBig5Xu,
         "\\" + kBig5Gong + kBig5Xu},
        {"\\Ondrel\\" + kGbkCheng, 936, "\\Ondrel\\" + kGbkCheng, "\\" + kGbkCheng},
    };
    for (const Case& c : cases) {
        const GameFolder game = GameFolderOf(c.default_folder, c.codepage);
        EXPECT_EQ(c.suffix, game.suffix) << c.default_folder;
        EXPECT_EQ(c.mark, game.mark) << c.default_folder;
    }
}

TEST(PathRules, PreselectedFolderCutsAtTheSuffixElseAtTheMark) {
    const TextCase cases[] = {
        {"suffix", "C:\\Games\\Ondrel\\Varsel_DVD", kBytesCodePage, "C:\\Games"},
        {"mark without the suffix", "C:\\Games\\Varsel_DVD", kBytesCodePage, "C:\\Games"},
        {"neither", "C:\\Games\\Other", kBytesCodePage, "C:\\Games\\Other"},
        {"empty", "", kBytesCodePage, ""},
        {"everything behind the match goes", "D:\\Ondrel\\Varsel_DVD\\save\\x", kBytesCodePage, "D:"},
        {"the suffix before an earlier mark", "C:\\A\\Varsel_DVD\\Ondrel\\Varsel_DVD", kBytesCodePage,
         "C:\\A\\Varsel_DVD"},
        {"case counts", "C:\\Games\\varsel_dvd", kBytesCodePage, "C:\\Games\\varsel_dvd"},
        {"a name that only begins like the mark", "C:\\Varsel_DVD2", kBytesCodePage, "C:"},
        {"double-byte folder, real mark", "D:\\" + kBig5Games + "\\Varsel_DVD", 950, "D:\\" + kBig5Games},
        {"Big5 second byte is no backslash", "C:\\" + kBig5Xu + "Varsel_DVD", 950, "C:\\" + kBig5Xu + "Varsel_DVD"},
        {"GBK second byte is no backslash", "C:\\" + kGbkCheng + "Varsel_DVD", 936, "C:\\" + kGbkCheng + "Varsel_DVD"},
        {"no suffix at a second byte, so the mark", "C:\\X" + kBig5Gong + "Ondrel\\Varsel_DVD", 950,
         "C:\\X" + kBig5Gong + "Ondrel"},
        {"single-byte stepping cuts inside the character", "C:\\" + kBig5Xu + "Varsel_DVD", kBytesCodePage, "C:\\\xB3"},
        {"lead byte before the end", "C:\\Games\\\xB3", 950, "C:\\Games\\\xB3"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.expected, PreselectedFolder(c.text, kVarsel, c.codepage)) << c.what;
}

TEST(PathRules, ChosenDirectoryGetsTheSuffixUnlessItsLastNameIsTheMark) {
    const TextCase cases[] = {
        {"a folder", "C:\\Games", kBytesCodePage, "C:\\Games\\Ondrel\\Varsel_DVD"},
        {"a drive root: two backslashes", "C:\\", kBytesCodePage, "C:\\\\Ondrel\\Varsel_DVD"},
        {"the game folder", "C:\\Games\\Varsel_DVD", kBytesCodePage, "C:\\Games\\Varsel_DVD"},
        {"the game folder, trailing separators", "C:\\Varsel_DVD\\/", kBytesCodePage, "C:\\Varsel_DVD\\/"},
        {"the game folder in any case", "C:\\varsel_dvd", kBytesCodePage, "C:\\varsel_dvd"},
        {"below the game folder", "C:\\Varsel_DVD\\Ondrel\\x", kBytesCodePage,
         "C:\\Varsel_DVD\\Ondrel\\x\\Ondrel\\Varsel_DVD"},
        {"a name holding the mark", "C:\\Varsel_DVD_old", kBytesCodePage, "C:\\Varsel_DVD_old\\Ondrel\\Varsel_DVD"},
        {"a name ending in the mark", "C:\\My_Varsel_DVD", kBytesCodePage, "C:\\My_Varsel_DVD\\Ondrel\\Varsel_DVD"},
        // By bytes, a second byte 0x5C before the name splits it off; by the characters of 950 it does not.
        {"byte split", "C:\\" + kBig5Xu + "Varsel_DVD", kBytesCodePage, "C:\\" + kBig5Xu + "Varsel_DVD"},
        {"character split", "C:\\" + kBig5Xu + "Varsel_DVD", 950, "C:\\" + kBig5Xu + "Varsel_DVD\\Ondrel\\Varsel_DVD"},
        {"double-byte folder, real mark", "D:\\" + kBig5Games + "\\Varsel_DVD", 950,
         "D:\\" + kBig5Games + "\\Varsel_DVD"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.expected, ChosenDirectory(c.text, kVarsel, c.codepage)) << c.what;
}

// A package whose default folder is a common name: the player's own folders that hold it are not the game folder.
TEST(PathRules, ACommonGameFolderNameMatchesOnlyAsAWholeName) {
    const GameFolder games = GameFolderOf("\\Games", kBytesCodePage);
    const TextCase cases[] = {
        {"the player's folder below it", "C:\\Games\\X", kBytesCodePage, "C:\\Games\\X\\Games"},
        {"a longer name", "C:\\MyGames", kBytesCodePage, "C:\\MyGames\\Games"},
        {"a name that begins with it", "D:\\Games2", kBytesCodePage, "D:\\Games2\\Games"},
        {"the game folder", "C:\\Games", kBytesCodePage, "C:\\Games"},
        {"the game folder in another case, with a separator", "D:\\Old\\GAMES\\", kBytesCodePage, "D:\\Old\\GAMES\\"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.expected, ChosenDirectory(c.text, games, c.codepage)) << c.what;
}

// Another package's default folder, \遊戲\功許 in Big5, through both steps of the dialog: its last name ends in
// 0x5C, and 許 alone, or 功許 behind another character, is not the mark.
TEST(PathRules, AnotherPackagesFolderIsAddedAndCutByCharacters) {
    const std::string suffix = "\\" + kBig5Games + "\\" + kBig5Gong + kBig5Xu;
    const GameFolder game = GameFolderOf(suffix, 950);
    const TextCase preselected[] = {
        {"suffix", "C:\\Games" + suffix, 950, "C:\\Games"},
        {"mark", "C:\\Games\\" + kBig5Gong + kBig5Xu, 950, "C:\\Games"},
        {"neither", "C:\\Games\\" + kBig5Xu, 950, "C:\\Games\\" + kBig5Xu},
        {"the mark's bytes behind a second byte", "C:\\" + kBig5Xu + kBig5Gong + kBig5Xu, 950,
         "C:\\" + kBig5Xu + kBig5Gong + kBig5Xu},
        {"the old game folder is nothing to it", "C:\\Games\\Ondrel\\Varsel_DVD", 950, "C:\\Games\\Ondrel\\Varsel_DVD"},
    };
    for (const TextCase& c : preselected)
        EXPECT_EQ(c.expected, PreselectedFolder(c.text, game, c.codepage)) << c.what;
    const TextCase chosen[] = {
        {"a folder", "C:\\Games", 950, "C:\\Games" + suffix},
        {"a drive root", "C:\\", 950, "C:\\" + suffix},
        {"the game folder", "D:\\" + kBig5Gong + kBig5Xu, 950, "D:\\" + kBig5Gong + kBig5Xu},
        {"the game folder, second byte 0x5C before a separator", "D:\\" + kBig5Gong + kBig5Xu + "\\", 950,
         "D:\\" + kBig5Gong + kBig5Xu + "\\"},
        {"below it", "D:\\" + kBig5Gong + kBig5Xu + "\\save", 950, "D:\\" + kBig5Gong + kBig5Xu + "\\save" + suffix},
        {"its last character alone", "D:\\" + kBig5Xu, 950, "D:\\" + kBig5Xu + suffix},
        {"the mark's bytes behind a second byte", "C:\\" + kBig5Xu + kBig5Gong + kBig5Xu, 950,
         "C:\\" + kBig5Xu + kBig5Gong + kBig5Xu + suffix},
        {"the sample's mark is nothing to it", "C:\\Varsel_DVD", 950, "C:\\Varsel_DVD" + suffix},
    };
    for (const TextCase& c : chosen)
        EXPECT_EQ(c.expected, ChosenDirectory(c.text, game, c.codepage)) << c.what;
}

TEST(PathRules, OnlyFoldersBelowADriveRootOrShareAreRemovable) {
    struct Case {
        std::string directory;
        bool removable;
        unsigned codepage = kBytesCodePage;
    };
    const Case cases[] = {
        {"C:\\Games\\X", true},
        {"c:\\x", true},
        {"C:\\Games\\X\\", true},
        {"C:\\\\Games", true},
        {"C:/Games", true},
        {"C:\\a\\..\\b", true},
        {"C:\\..\\a", true},
        {"\\\\server\\share\\X", true},
        {"//server/share/X", true},
        {"C:\\" + kBig5Xu, true, 950},
        {"", false},
        {"Games\\X", false},
        {"C:Games", false},
        {"C:", false},
        {"C:\\", false},
        {"C:\\\\", false},
        {"C:/", false},
        {"\\", false},
        {"/", false},
        {"\\Games", false},
        {"C:\\.", false},
        {"C:\\Games\\..", false},
        {"C:\\a\\b\\..\\..\\", false},
        {"1:\\Games", false},
        {"\\\\server\\share", false},
        {"\\\\server\\share\\", false},
        {"\\\\server\\share\\.", false},
        {"\\\\server", false},
        {"\\\\\\share\\X", false},
        {"\\\\?\\C:\\Games", false},
        {"\\\\.\\C:\\Games", false},
        // A share whose name ends in a character with the second byte 0x5C is still only the share.
        {"\\\\server\\" + kBig5Xu + "data", false, 950},
        // Removal reads the recorded folder wide and asks in UTF-8, where no byte of a character is a separator.
        {"C:\\\xE5\x8A\x9F\xE6\x9C\x83\\x", true, 65001},    // C:\功會\x
        {"C:\\\xE5\x8A\x9F\xE6\x9C\x83\\..", false, 65001},  // C:\功會\..
        {"\\\\server\\\xE5\x8A\x9F", false, 65001},          // \\server\功
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.removable, IsRemovableInstallDir(c.directory, c.codepage)) << c.directory;
}

}  // namespace
