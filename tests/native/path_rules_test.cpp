// The install directory's text rules: the folder that the folder dialog preselects, the directory sent for a
// chosen folder, and the directories that removegame may remove as a tree. Double-byte texts step like
// CharNextA in code pages 936 and 950, where the second byte of a character may be 0x5C, the backslash.
#include <gtest/gtest.h>

#include <string>

#include "game/path_rules.h"

namespace {

using namespace zephra;

// Lead bytes of GBK (936) and Big5 (950) both run from 0x81 to 0xFE; a lead byte before the terminator stands
// alone, as in CharNextA.
const char* DoubleByteNext(const char* at) {
    if (!*at)
        return at;
    const unsigned char lead = static_cast<unsigned char>(*at);
    return lead >= 0x81 && lead <= 0xFE && at[1] ? at + 2 : at + 1;
}

// Characters whose second byte is 0x5C.
const std::string kBig5Xu = "\xB3\x5C";             // 許
const std::string kBig5Gong = "\xA5\x5C";           // 功
const std::string kGbkCheng = "\x81\x5C";           // 乗
const std::string kBig5Games = "\xB9\x43\xC0\xB8";  // 遊戲

struct TextCase {
    const char* what;
    std::string text;
    NextCharFn next;
    std::string expected;
};

TEST(PathRules, PreselectedFolderCutsAtTheSuffixElseAtTheMark) {
    const TextCase cases[] = {
        {"suffix", "C:\\Games\\Ondrel\\Varsel_DVD", NextByte, "C:\\Games"},
        {"mark without the suffix", "C:\\Games\\Varsel_DVD", NextByte, "C:\\Games"},
        {"neither", "C:\\Games\\Other", NextByte, "C:\\Games\\Other"},
        {"empty", "", NextByte, ""},
        {"everything behind the match goes", "D:\\Ondrel\\Varsel_DVD\\save\\x", NextByte, "D:"},
        {"the suffix before an earlier mark", "C:\\A\\Varsel_DVD\\Ondrel\\Varsel_DVD", NextByte, "C:\\A\\Varsel_DVD"},
        {"case counts", "C:\\Games\\varsel_dvd", NextByte, "C:\\Games\\varsel_dvd"},
        {"a name that only begins like the mark", "C:\\Varsel_DVD2", NextByte, "C:"},
        {"double-byte folder, real mark", "D:\\" + kBig5Games + "\\Varsel_DVD", DoubleByteNext, "D:\\" + kBig5Games},
        {"Big5 second byte is no backslash", "C:\\" + kBig5Xu + "Varsel_DVD", DoubleByteNext,
         "C:\\" + kBig5Xu + "Varsel_DVD"},
        {"GBK second byte is no backslash", "C:\\" + kGbkCheng + "Varsel_DVD", DoubleByteNext,
         "C:\\" + kGbkCheng + "Varsel_DVD"},
        {"no suffix at a second byte, so the mark", "C:\\X" + kBig5Gong + "Ondrel\\Varsel_DVD", DoubleByteNext,
         "C:\\X" + kBig5Gong + "Ondrel"},
        {"single-byte stepping cuts inside the character", "C:\\" + kBig5Xu + "Varsel_DVD", NextByte, "C:\\\xB3"},
        {"lead byte before the end", "C:\\Games\\\xB3", DoubleByteNext, "C:\\Games\\\xB3"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.expected, PreselectedFolder(c.text, c.next)) << c.what;
}

TEST(PathRules, ChosenDirectoryGetsTheSuffixUnlessItHoldsTheMark) {
    const TextCase cases[] = {
        {"a folder", "C:\\Games", nullptr, "C:\\Games\\Ondrel\\Varsel_DVD"},
        {"a drive root: two backslashes", "C:\\", nullptr, "C:\\\\Ondrel\\Varsel_DVD"},
        {"the game folder", "C:\\Games\\Varsel_DVD", nullptr, "C:\\Games\\Varsel_DVD"},
        {"inside the game folder", "C:\\Varsel_DVD\\Ondrel\\x", nullptr, "C:\\Varsel_DVD\\Ondrel\\x"},
        {"the mark anywhere", "C:\\Varsel_DVD_old", nullptr, "C:\\Varsel_DVD_old"},
        {"case counts", "C:\\varsel_dvd", nullptr, "C:\\varsel_dvd\\Ondrel\\Varsel_DVD"},
        // Plain bytes here: a second byte 0x5C before the name counts as the mark.
        {"plain byte search", "C:\\" + kBig5Xu + "Varsel_DVD", nullptr, "C:\\" + kBig5Xu + "Varsel_DVD"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.expected, ChosenDirectory(c.text)) << c.what;
}

TEST(PathRules, OnlyFoldersBelowADriveRootOrShareAreRemovable) {
    struct Case {
        std::string directory;
        bool removable;
        NextCharFn next = NextByte;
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
        {"C:\\" + kBig5Xu, true, DoubleByteNext},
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
        {"\\\\server\\" + kBig5Xu + "data", false, DoubleByteNext},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.removable, IsRemovableInstallDir(c.directory, c.next)) << c.directory;
}

}  // namespace
