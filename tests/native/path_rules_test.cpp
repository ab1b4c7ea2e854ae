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
        EXPECT_EQ(c.expected, PreselectedFolder(c.text, c.codepage)) << c.what;
}

TEST(PathRules, ChosenDirectoryGetsTheSuffixUnlessItHoldsTheMark) {
    const TextCase cases[] = {
        {"a folder", "C:\\Games", kBytesCodePage, "C:\\Games\\Ondrel\\Varsel_DVD"},
        {"a drive root: two backslashes", "C:\\", kBytesCodePage, "C:\\\\Ondrel\\Varsel_DVD"},
        {"the game folder", "C:\\Games\\Varsel_DVD", kBytesCodePage, "C:\\Games\\Varsel_DVD"},
        {"inside the game folder", "C:\\Varsel_DVD\\Ondrel\\x", kBytesCodePage, "C:\\Varsel_DVD\\Ondrel\\x"},
        {"the mark anywhere", "C:\\Varsel_DVD_old", kBytesCodePage, "C:\\Varsel_DVD_old"},
        {"case counts", "C:\\varsel_dvd", kBytesCodePage, "C:\\varsel_dvd\\Ondrel\\Varsel_DVD"},
        // Plain bytes here: a second byte 0x5C before the name counts as the mark.
        {"plain byte search", "C:\\" + kBig5Xu + "Varsel_DVD", kBytesCodePage, "C:\\" + kBig5Xu + "Varsel_DVD"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.expected, ChosenDirectory(c.text)) << c.what;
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.removable, IsRemovableInstallDir(c.directory, c.codepage)) << c.directory;
}

}  // namespace
