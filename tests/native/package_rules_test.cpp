// What a package may hold for the installer, the one rule that the installer and `zpack build` share: the strings
// that place things are refused only for what would lead out of its place, the shortcut's file name loses what no
// file name may hold, and the installer's own names in the install folder go to a slot the game's files leave free.
#include "rules/package_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "package/package_format.h"

namespace {

using namespace zephra;

// UTF-8 texts of characters whose Big5 form ends in 0x5C or 0x7C: 功 許 會 四 (A5 5C, B3 5C, B7 7C, A5 7C).
const std::string kGongXu = "\xE5\x8A\x9F\xE8\xA8\xB1";
const std::string kHuiSi = "\xE6\x9C\x83\xE5\x9B\x9B";

struct Case {
    unsigned id;
    std::string text;
    bool accepted;
};

TEST(PackageRules, StringsAreRefusedOnlyForWhatLeadsOutOfTheirPlace) {
    const Case cases[] = {
        // Keys: any key below the hive, however deep or shallow.
        {IDS_USER_KEY, "Software\\Ondrel\\Varsel", true},
        {IDS_USER_KEY, "Ondrel\\Varsel", true},
        {IDS_USER_KEY, "Ondrel", true},
        {IDS_USER_KEY, "Software", true},
        {IDS_MACHINE_KEY, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varsel: Origins", true},
        {IDS_USER_KEY, "Software\\" + kGongXu + "\\" + kHuiSi, true},
        {IDS_USER_KEY, "Ondrel/Varsel", true},  // one key name holding '/'
        {IDS_USER_KEY, "Software\\game..v2", true},
        {IDS_USER_KEY, "Software\\Ondrel\\", true},  // the registry takes the trailing '\': no part of the key
        {IDS_MACHINE_KEY, "Software\\Ondrel\\\\", true},
        {IDS_USER_KEY, "Software\\" + kGongXu + "\\", true},
        {IDS_USER_KEY, "\\Software\\Ondrel", false},
        {IDS_USER_KEY, "\\", false},
        {IDS_USER_KEY, "Software\\..\\", false},
        {IDS_USER_KEY, "Software\\\\Ondrel", false},
        {IDS_MACHINE_KEY, "Software\\..\\Ondrel", false},
        {IDS_MACHINE_KEY, ".", false},
        {IDS_USER_KEY, "Software\\Ondrel\r\nR", false},
        // The game executable: below the install folder.
        {IDS_GAME_EXE, "\\varsel.exe", true},
        {IDS_GAME_EXE, "\\bin\\game..exe", true},
        {IDS_GAME_EXE, "\\..game\\x.exe", true},
        {IDS_GAME_EXE, "\\bin\\\\game.exe", true},
        {IDS_GAME_EXE, "\\.\\game.exe", true},
        {IDS_GAME_EXE, "\\" + kGongXu + "\\" + kHuiSi + ".exe", true},
        {IDS_GAME_EXE, "\\game*.exe", true},  // no such file can exist, but nothing leads out
        {IDS_GAME_EXE, "varsel.exe", false},
        {IDS_GAME_EXE, "\\", false},
        {IDS_GAME_EXE, "\\\\server\\share\\x.exe", false},
        {IDS_GAME_EXE, "\\/x.exe", false},
        {IDS_GAME_EXE, "\\..\\victim.exe", false},
        {IDS_GAME_EXE, "\\bin\\..\\..\\victim.exe", false},
        {IDS_GAME_EXE, "\\bin/../../victim.exe", false},
        {IDS_GAME_EXE, "\\bin\\.. \\x.exe", false},  // the system trims the blank
        {IDS_GAME_EXE, "\\C:\\x.exe", false},
        {IDS_GAME_EXE, "\\game.exe:stream", false},
        {IDS_GAME_EXE, "\\lpt1.exe", false},  // the font patch would write to the printer port
        {IDS_DEFAULT_FOLDER, "\\Ondrel\\Varsel_DVD", true},
        {IDS_DEFAULT_FOLDER, "\\Quill\\..\\..\\Windows", false},
        // The shortcut: any name; its file name loses what no file name holds (ShortcutFileName).
        {IDS_SHORTCUT_NAME, "Varsel", true},
        {IDS_SHORTCUT_NAME, "AC/DC Racing", true},
        {IDS_SHORTCUT_NAME, "Varsel: Origins", true},
        {IDS_SHORTCUT_NAME, "Varsel... Again", true},
        {IDS_SHORTCUT_NAME, "Why? <\"Now\"> | *", true},
        {IDS_SHORTCUT_NAME, kGongXu + kHuiSi, true},
        {IDS_SHORTCUT_NAME, "con", true},
        {IDS_SHORTCUT_NAME, ".", true},
        {IDS_SHORTCUT_NAME, "...", true},
        {IDS_SHORTCUT_NAME, "..", true},
        {IDS_SHORTCUT_NAME, "..\\Startup\\Varsel", true},
        // Loaded as ANSI text, best fit makes fullwidth and look-alike characters ASCII ones: judged as those.
        {IDS_GAME_EXE, "\\\uFF0E\uFF0E\\\uFF0E\uFF0E\\victim4\\font.bin", false},       // \．．\．．\victim4
        {IDS_GAME_EXE, "\\bin\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3Cx.exe", false},  // ＼．．＼
        {IDS_GAME_EXE, "\\bin\u2216..\u2216x.exe", false},                              // set minus
        {IDS_GAME_EXE, "\\\uFF43\uFF4F\uFF4E.exe", false},                              // ｃｏｎ.exe
        {IDS_GAME_EXE, "\\game\uFF1Astream.exe", false},                                // ：
        {IDS_GAME_EXE, "\\\uFF0E\uFF0Egame\\x.exe", true},                              // ．．game is a name
        {IDS_DEFAULT_FOLDER, "\\Quill\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3CWindows", false},
        {IDS_SHORTCUT_NAME, "\uFF0E\uFF0E\uFF3CStartup\uFF3CVarsel", true},  // used as UTF-16: no separators
        {IDS_SHORTCUT_NAME, "Varsel\u2215Origins", true},                    // division slash
        {IDS_USER_KEY, "Software\\\uFF0E\uFF0E", false},
        // Strings that place nothing, and missing ones, are the concern of the steps that use them.
        {IDS_WEBSITE_URL, "..\\..", true},
        {IDS_GAME_EXE, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        const std::string fault = PackageStringFault(c.id, c.text);
        EXPECT_EQ(c.accepted, fault.empty()) << fault;
        EXPECT_EQ(c.accepted, IsSafePackageString(c.id, c.text));
    }
}

// Built from the name's wide characters: what no file name holds reads as itself in its fullwidth form ("星海傳說：
// 序章", not "星海傳說_ 序章"); earlier versions put '_' there, which the removal of their games looks for.
TEST(PackageRules, ShortcutFileNameGivesTheFullwidthFormOfWhatNoFileNameHolds) {
    const struct {
        std::wstring name, file, earlier;
    } cases[] = {
        {L"Varsel", L"Varsel", L"Varsel"},
        {L"Varsel: Origins", L"Varsel\uFF1A Origins", L"Varsel_ Origins"},
        {L"\u661F\u6D77\u50B3\u8AAA: \u5E8F\u7AE0", L"\u661F\u6D77\u50B3\u8AAA\uFF1A \u5E8F\u7AE0",
         L"\u661F\u6D77\u50B3\u8AAA_ \u5E8F\u7AE0"},  // 星海傳說: 序章
        {L"Varsel... Again", L"Varsel... Again", L"Varsel... Again"},
        {L"Why? <\"Now\"> | *", L"Why\uFF1F \uFF1C\uFF02Now\uFF02\uFF1E \uFF5C \uFF0A", L"Why_ __Now__ _ _"},
        {L"Tab\there", L"Tab_here", L"Tab_here"},  // a control character has no fullwidth form
        // 功許 and 會四, whose Big5 second bytes are 0x5C and 0x7C: whole characters, nothing to replace.
        {L"\u529F\u8A31\u6703\u56DB", L"\u529F\u8A31\u6703\u56DB", L"\u529F\u8A31\u6703\u56DB"},
        {L"\u529F:\u56DB", L"\u529F\uFF1A\u56DB", L"\u529F_\u56DB"},
        // Device names, which Windows opens whatever the extension.
        {L"con", L"con_", L"con_"},
        {L"LPT1", L"LPT1_", L"LPT1_"},
        {L"nul.v2", L"nul_.v2", L"nul_.v2"},
        {L"aux ", L"aux_ ", L"aux_ "},
        {L"com1 Deluxe", L"com1 Deluxe", L"com1 Deluxe"},
        {L"console", L"console", L"console"},
        // Separators: the shortcut stays in the Programs folder, whatever the name.
        {L"AC/DC Racing", L"AC\uFF0FDC Racing", L"AC_DC Racing"},
        {L"..\\Startup\\Varsel", L"..\uFF3CStartup\uFF3CVarsel", L".._Startup_Varsel"},
        {L"a\\..\\..\\b", L"a\uFF3C..\uFF3C..\uFF3Cb", L"a_.._.._b"},
        {L"/", L"\uFF0F", L"_"},
        // Dots and blanks only: no name of its own to the system.
        {L"..", L"__", L"__"},
        {L". .", L"___", L"___"},
        {L".", L"_", L"_"},
        {L"Varsel...", L"Varsel...", L"Varsel..."},
    };
    for (const auto& c : cases) {
        const std::string name = zephra::EncodeUtf8(c.name);
        EXPECT_EQ(c.file, ShortcutFileName(c.name)) << name;
        EXPECT_EQ(c.earlier, zephra::EarlierShortcutFileName(c.name)) << name;
        EXPECT_EQ(zephra::EncodeUtf8(c.file), ShortcutFileName(name)) << name;  // zpack's, in UTF-8
    }
}

TEST(PackageRules, AKeyPathIsTheSameKeyWithoutItsTrailingSeparators) {
    const std::pair<std::string, std::string> cases[] = {
        {"Software\\Ondrel", "Software\\Ondrel"},
        {"Software\\Ondrel\\", "Software\\Ondrel"},
        {"Software\\Ondrel\\\\", "Software\\Ondrel"},
        {"Software\\Ondrel/", "Software\\Ondrel/"},  // '/' is part of a key's name
        {"Software\\" + kGongXu + "\\", "Software\\" + kGongXu},
        {"\\", ""},
    };
    for (const auto& [key, trimmed] : cases)
        EXPECT_EQ(trimmed, KeyPathWithoutTrailingSeparators(key)) << key;
}

TEST(PackageRules, TheSlotOfTheInstallersOwnNamesIsFoundAsWindowsComparesNames) {
    const std::pair<std::string, int> cases[] = {
        {"uninstall.dat", 1},         {"UNINSTALL.DAT", 1},
        {"Uninstall.dat. ", 1},  // the system drops trailing dots and blanks
        {"uninstall-2.dat", 2},       {"uninstall-9.dat", 9},
        {"uninstall\\setup.exe", 1},  {"Uninstall/zephra.movie", 1},
        {"uninstall-3\\game.pkg", 3}, {"uninstall", 1},  // a file where the uninstaller's folder goes
        {"uninstall.dat\\x", 1},      {"uninstall-10.dat", 0},
        {"uninstall-1.dat", 0},       {"uninstall-0", 0},
        {"uninstall.txt", 0},         {"uninstaller\\setup.exe", 0},
        {"data\\uninstall.dat", 0},   {"docs\\uninstall\\readme.txt", 0},
        {"uninstall.dat.bak", 0},     {kGongXu + "\\uninstall.dat", 0},
    };
    for (const auto& [name, slot] : cases)
        EXPECT_EQ(slot, InstallerSlotOf(name)) << name;
}

TEST(PackageRules, TheInstallerTakesTheFirstSlotThatThePackagesNamesLeaveFree) {
    InstallerSlots used;
    EXPECT_EQ(1, FreeInstallerSlot(used));
    used.set(1);  // a game's own Uninstall\ folder
    EXPECT_EQ(2, FreeInstallerSlot(used));
    used.set(3);
    EXPECT_EQ(2, FreeInstallerSlot(used));
    for (int slot = 1; slot < kManifestSlots; ++slot)
        used.set(slot);
    EXPECT_EQ(kManifestSlots, FreeInstallerSlot(used));
    used.set(kManifestSlots);
    EXPECT_EQ(0, FreeInstallerSlot(used));
    const std::string names = ReservedInstallerNames();
    for (const char* name : {"uninstall.dat", "uninstall-9.dat", "uninstall,", "uninstall-9 "})
        EXPECT_NE(std::string::npos, names.find(name)) << names;
}

}  // namespace
